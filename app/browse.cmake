# The song browse and the song form. Their logic without windows (page, sort orders,
# marks, the refresh and locate modes, the form's decisions, the view reader) is a
# library of its own that tests without a display; the two procedures join the
# application's library where the window engine is built.
add_library(cantaro_browse_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/marks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song_find.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse_logic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse_find.cpp
  ${CMAKE_CURRENT_LIST_DIR}/browse_view_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form_logic.cpp)
target_include_directories(cantaro_browse_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(cantaro_browse_core PUBLIC cantaro_app_core)
cantaro_warnings(cantaro_browse_core)

if(TARGET cantaro_app)
  target_sources(cantaro_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/browse_cantaro.cpp
    ${CMAKE_CURRENT_LIST_DIR}/find_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/update_cantaro.cpp)
  target_link_libraries(cantaro_app PUBLIC cantaro_browse_core)
endif()
