# The running program, the map writer and the demo town map.
add_dependencies(${NAV_TEST_TARGET} zozodi mapgen nav_demo_map nav_demo_nmea nav_demo_device nav_demo_settings
  nav_style nav_fonts nav_poi_markers nav_images nav_strres nav_resources nav_routes)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_PROGRAM="$<TARGET_FILE:zozodi>"
  MAPGEN_PATH="$<TARGET_FILE:mapgen>" DEMO_MAP_PATH="${PROJECT_BINARY_DIR}/maps/demo-town.ndb")

# The demo start reads the demo drive from the town plan; the window test
# reads the screenshot back.
target_link_libraries(${NAV_TEST_TARGET} PRIVATE nmeagen dep::png)
# The first-run test compares the main menu's title with its reference.
# The portrait window's picture is compared with its reference.
target_sources(${NAV_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/graphics/support/surface_image.cpp)
target_compile_definitions(${NAV_TEST_TARGET} PRIVATE NAV_REFERENCE_FOLDER="e2e")
nav_add_xvfb_test(DemoStart.UnderXvfb e2e "DemoStartUnderXvfb.*" 140)
nav_add_xvfb_test(DemoDrive.UnderXvfb e2e "DemoDriveUnderXvfb.*" 141)
# The address search typed and left by taps in the program's window, from
# the main menu to a route: a few minutes key by key on a loaded machine.
nav_add_xvfb_test(AddressSearch.UnderXvfb e2e "AddressSearchUnderXvfb.*" 163)
set_tests_properties(AddressSearch.UnderXvfb PROPERTIES TIMEOUT 400)
# The pages of the nearest objects reached by taps, one program start for
# each screen size.
nav_add_xvfb_test(AddressSearch.Nearest.UnderXvfb e2e "*AddressSearchNearestUnderXvfb.*" 164)
if(TEST AddressSearch.Nearest.UnderXvfb)
  set_tests_properties(AddressSearch.Nearest.UnderXvfb PROPERTIES TIMEOUT 500)
endif()
nav_add_xvfb_test(MainMenu.UnderXvfb e2e "MainMenuUnderXvfb.*" 161)
nav_add_xvfb_test(FirstRun.UnderXvfb e2e "FirstRunUnderXvfb.*" 200)
# The GPS source screen entered from the main menu, by taps in the window;
# its replay and serial receiver's pages in a second run of the program.
nav_add_xvfb_test(GpsScreens.UnderXvfb e2e "GpsScreensUnderXvfb.TheSourceScreen*" 180)
# The serial search probes every port of the machine at five rates.
nav_add_xvfb_test(GpsPages.UnderXvfb e2e "GpsScreensUnderXvfb.TheReplayPageAndTheSerialPage" 181)
if(TEST GpsPages.UnderXvfb)
  set_tests_properties(GpsPages.UnderXvfb PROPERTIES TIMEOUT 400)
endif()
set_tests_properties(FirstRun.UnderXvfb PROPERTIES TIMEOUT 400)
# The route screen: two points tapped on the map of a parked vehicle's
# town, routed and drawn; the plan tab lists them and adds the position.
# Two program runs.
nav_add_xvfb_test(RouteScreens.UnderXvfb e2e "RouteScreensUnderXvfb.*-RouteScreensUnderXvfb.TheTabStrip*" 210)
if(TEST RouteScreens.UnderXvfb)
  set_tests_properties(RouteScreens.UnderXvfb PROPERTIES TIMEOUT 500)
endif()
# Points picked on the map where the route tab's strip lies while the tab
# is shown.
nav_add_xvfb_test(RouteScreens.Strip.UnderXvfb e2e "RouteScreensUnderXvfb.TheTabStrip*" 211)
if(TEST RouteScreens.Strip.UnderXvfb)
  set_tests_properties(RouteScreens.Strip.UnderXvfb PROPERTIES TIMEOUT 300)
endif()
# A search result of the Liechtenstein map joins the route by taps on the
# route screen: the map is built first, the name typed key by key.
nav_add_xvfb_test(LiechtensteinSearchRoute.UnderXvfb e2e "LiechtensteinSearchRouteUnderXvfb.*" 212)
if(TEST LiechtensteinSearchRoute.UnderXvfb)
  set_tests_properties(LiechtensteinSearchRoute.UnderXvfb PROPERTIES TIMEOUT 500)
endif()
# A bookmark set in the window; two starts of the program.
nav_add_xvfb_test(BookmarkStore.UnderXvfb e2e "BookmarkStoreUnderXvfb.*" 190)
if(TEST BookmarkStore.UnderXvfb)
  set_tests_properties(BookmarkStore.UnderXvfb PROPERTIES TIMEOUT 300)
endif()
# The About dialog from the main menu and by Ctrl+A, by taps and keys in the window.
nav_add_xvfb_test(AboutDialog.UnderXvfb e2e "AboutDialogUnderXvfb.*" 220)
# The trip computer from the main menu while the demo drive replays: reset
# and back to the map, by taps in the window.
nav_add_xvfb_test(TripComputer.UnderXvfb e2e "TripComputerUnderXvfb.*" 240)
# The map screen under the X server's pointer, one program start each.
nav_add_xvfb_test(MapScreen.TrafficLight.UnderXvfb e2e "MapScreenUnderXvfb.ATapOnTheTrafficLight*" 230)
nav_add_xvfb_test(MapScreen.Browse.UnderXvfb e2e "MapScreenUnderXvfb.WhileBrowsing*" 231)
nav_add_xvfb_test(MapScreen.Arrival.UnderXvfb e2e "MapScreenUnderXvfb.AfterArrival*" 232)
nav_add_xvfb_test(MapScreen.RouteRestore.UnderXvfb e2e "MapScreenUnderXvfb.ATapOnTheClock*" 233)
# Taps on the route restore banner and on the menu that emerges from the
# clock never reach the map beneath them.
nav_add_xvfb_test(MapScreen.TapsOnTop.UnderXvfb e2e "MapScreenUnderXvfb.TapsOnTheBanner*" 235)
# A program start or two and a drive to a point ahead under the sanitizers.
if(TEST MapScreen.Arrival.UnderXvfb)
  set_tests_properties(MapScreen.TrafficLight.UnderXvfb MapScreen.Browse.UnderXvfb MapScreen.Arrival.UnderXvfb
    MapScreen.RouteRestore.UnderXvfb MapScreen.TapsOnTop.UnderXvfb PROPERTIES TIMEOUT 300)
endif()
nav_add_xvfb_test(MapScreen.Portrait.UnderXvfb e2e "MapScreenUnderXvfb.APortrait*" 234)
if(TEST MapScreen.Portrait.UnderXvfb)
  set_tests_properties(MapScreen.Portrait.UnderXvfb PROPERTIES TIMEOUT 450)
endif()
# The settings screen from the main menu: its main page, the pages its
# buttons open, every entry of the list of further pages and a language
# chosen, by taps in the window.
nav_add_xvfb_test(SettingsScreen.UnderXvfb e2e "SettingsScreenUnderXvfb.*" 250)
if(TEST SettingsScreen.UnderXvfb)
  set_tests_properties(SettingsScreen.UnderXvfb PROPERTIES TIMEOUT 400)
endif()
# The bookmark and track screens by taps: lists, map pages, renames, deletes
# and two recordings of the demo drive.
nav_add_xvfb_test(BookmarkScreens.UnderXvfb e2e "BookmarkScreensUnderXvfb.*" 191)
if(TEST BookmarkScreens.UnderXvfb)
  set_tests_properties(BookmarkScreens.UnderXvfb PROPERTIES TIMEOUT 400)
endif()
# A new program folder in the window at three screen sizes, against a folder
# holding copies of the installed resources: six program runs.
nav_add_xvfb_test(NewFolder.UnderXvfb e2e "NewFolderUnderXvfb.*" 260)
if(TEST NewFolder.UnderXvfb)
  set_tests_properties(NewFolder.UnderXvfb PROPERTIES TIMEOUT 600)
endif()
# The tour of the screens at the three screen sizes, one program start each:
# the map, menus, settings pages, the GPS replay page and the search judged
# on the window's pixels.
foreach(size 800x480 480x800 1280x720)
  if(size STREQUAL "800x480")
    set(_nav_tour_display 265)
  elseif(size STREQUAL "480x800")
    set(_nav_tour_display 266)
  else()
    set(_nav_tour_display 267)
  endif()
  nav_add_xvfb_test(ScreenTour.${size}.UnderXvfb e2e "Sizes/ScreenTourUnderXvfb.*/${size}" ${_nav_tour_display})
endforeach()
# The address search's keyboard in every layout the program comes with, at
# the three screen sizes, by taps in the window; a program start each.
nav_add_xvfb_test(KeyboardScreens.800x480.UnderXvfb e2e "KeyboardScreensUnderXvfb.EveryLayoutWholeAt800x480" 170)
nav_add_xvfb_test(KeyboardScreens.480x800.UnderXvfb e2e "KeyboardScreensUnderXvfb.EveryLayoutWholeAt480x800" 171)
nav_add_xvfb_test(KeyboardScreens.1280x720.UnderXvfb e2e "KeyboardScreensUnderXvfb.EveryLayoutWholeAt1280x720" 172)
# Twenty-two layouts, each chosen by taps and measured page by page: on a
# loaded two-core machine under the sanitizers that takes longer than the
# window tests' usual limit.
if(TEST KeyboardScreens.800x480.UnderXvfb)
  set_tests_properties(KeyboardScreens.800x480.UnderXvfb KeyboardScreens.480x800.UnderXvfb
                       KeyboardScreens.1280x720.UnderXvfb PROPERTIES TIMEOUT 900)
endif()
# A tall window's 3D view zoomed out over a route across Liechtenstein: the
# map is built first, the route made by the remote control.
nav_add_xvfb_test(TiltedZoom.UnderXvfb e2e "TiltedZoomUnderXvfb.*" 277)
if(TEST TiltedZoom.UnderXvfb)
  set_tests_properties(TiltedZoom.UnderXvfb PROPERTIES TIMEOUT 400)
endif()
