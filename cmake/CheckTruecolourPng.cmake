# cmake -DPNG=<file> -P CheckTruecolourPng.cmake
# Fails unless the file is a PNG of colour type 6 (truecolour with alpha), 8
# bits per sample: the program's image loader gives palette and grey images
# as empty pictures.
file(READ "${PNG}" head LIMIT 26 HEX)
string(SUBSTRING "${head}" 0 16 signature)
string(SUBSTRING "${head}" 48 2 depth)
string(SUBSTRING "${head}" 50 2 colour_type)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT colour_type STREQUAL "06" OR NOT depth STREQUAL "08")
  message(FATAL_ERROR "${PNG}: not an 8-bit truecolour PNG with alpha (colour type ${colour_type}, depth ${depth})")
endif()
