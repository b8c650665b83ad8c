# The GUI library (document views and application shell) and the vorlek executable.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS aui stc net adv core base)
# The update check's HTTPS client.
find_package(CURL 7.85 REQUIRED)

file(GLOB VORLEK_GUI_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/gui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/app/*.cpp)
# The application entry point lives in its own file so tests can link the rest.
list(FILTER VORLEK_GUI_SOURCES EXCLUDE REGEX ".*/app/VkMain\\.cpp$")
if(VORLEK_GUI_SOURCES)
  add_library(vorlek_gui STATIC ${VORLEK_GUI_SOURCES})
  target_include_directories(vorlek_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(vorlek_gui PUBLIC ${wxWidgets_DEFINITIONS}
                             VORLEK_VERSION="${PROJECT_VERSION}")
  target_compile_options(vorlek_gui PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(vorlek_gui PUBLIC vorlek_core ${wxWidgets_LIBRARIES} CURL::libcurl)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/app/VkMain.cpp)
    add_executable(vorlek ${CMAKE_CURRENT_SOURCE_DIR}/app/VkMain.cpp)
    target_link_libraries(vorlek PRIVATE vorlek_gui)
  endif()
endif()
