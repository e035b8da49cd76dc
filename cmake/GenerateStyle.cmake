# Writes the installed map style: the style of resources/ with a packet of
# its own, for day and night, for each category of the category table, under
# the packet "points of interest", and the category layers at the end of the
# display modes' "Layer order". The table is the one list of categories.
#   cmake -DSTYLE=default.props -DCATEGORIES=categories.json -DOUT=... -P GenerateStyle.cmake
file(READ "${STYLE}" style)
file(READ "${CATEGORIES}" table)

set(lds 0 "Layer display settings")
string(JSON packet_count LENGTH "${style}" ${lds} 1)
set(poi -1)
math(EXPR last "${packet_count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${style}" ${lds} 1 ${i} 0 "Packet name")
  if(name STREQUAL "points of interest")
    set(poi ${i})
  endif()
endforeach()
if(poi EQUAL -1)
  message(FATAL_ERROR "${STYLE}: no packet \"points of interest\" to put the categories under")
endif()

# Day colours and their night counterparts (muted), taken in turn.
set(day_colours "[200,60,50,255]" "[40,120,200,255]" "[60,150,70,255]" "[170,90,170,255]"
                "[210,140,30,255]" "[40,150,150,255]" "[120,100,80,255]" "[90,90,200,255]")
set(night_colours "[200,110,100,255]" "[110,160,220,255]" "[120,180,120,255]" "[190,140,190,255]"
                  "[210,170,100,255]" "[110,180,180,255]" "[170,150,130,255]" "[150,150,220,255]")

string(JSON category_count LENGTH "${table}" categories)
string(JSON children_at LENGTH "${style}" ${lds} 1 ${poi} 1)
string(JSON order_at LENGTH "${style}" 0 "Display mode settings" 0 "Layer order")
math(EXPR last "${category_count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${table}" categories ${i} name)
  if(name MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${CATEGORIES}: category name ${name} cannot be a layer name")
  endif()
  math(EXPR colour "${i} % 8")
  list(GET day_colours ${colour} day)
  list(GET night_colours ${colour} night)
  set(layer "poi:${name}")
  # Its marker: img/poi/<class>/<name with '_' for ' '>.png (resources/CMakeLists.txt).
  string(REPLACE " " "_" marker "${name}")
  set(packet "[{\"Packet name\": \"${layer}\", \"Packet rank\": 0, \"Layers\": [\"${layer}\"], \"Line color\": ${day}, \"Polygon body color\": ${day}, \"Use layer-default point marker image\": true, \"Point marker image name override\": \"${marker}\"}, [[{\"Packet name\": \"${layer} (night)\", \"Viewmodes\": [\"night_*\"], \"Line color\": ${night}, \"Polygon body color\": ${night}}]]]")
  math(EXPR at "${children_at} + ${i}")
  string(JSON style SET "${style}" ${lds} 1 ${poi} 1 ${at} "${packet}")
  math(EXPR at "${order_at} + ${i}")
  string(JSON style SET "${style}" 0 "Display mode settings" 0 "Layer order" ${at} "\"${layer}\"")
endforeach()

file(WRITE "${OUT}.tmp" "${style}\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
