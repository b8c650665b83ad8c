# The core's layers, lowest first: each is a static library that links only the layers below
# it. Two checks make a dependency that goes upwards fail the build: every source of a layer
# is scanned for an #include of a folder of a higher layer, and every layer's objects are
# linked, with the layers below and nothing else, into a small program, which fails on a
# symbol that only a higher layer defines.
set(VORLEK_LAYERS util printer classfile analysis structure writer pipeline search)
set(VORLEK_LAYER_DIRS_util util)
set(VORLEK_LAYER_DIRS_printer printer)
set(VORLEK_LAYER_DIRS_classfile classfile loader)
set(VORLEK_LAYER_DIRS_analysis analysis)
set(VORLEK_LAYER_DIRS_structure structure)
set(VORLEK_LAYER_DIRS_writer writer)
set(VORLEK_LAYER_DIRS_search search)
set(VORLEK_LAYER_DIRS_pipeline pipeline)

# What every layer builds with: the source root, wxBase and zlib.
add_library(vorlek_base INTERFACE)
target_include_directories(vorlek_base INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${VORLEK_WXBASE_INCLUDE_DIRS})
target_compile_definitions(vorlek_base INTERFACE ${VORLEK_WXBASE_DEFINITIONS} wxNO_UNSAFE_WXSTRING_CONV)
target_compile_options(vorlek_base INTERFACE ${VORLEK_WXBASE_CXX_FLAGS})
target_link_libraries(vorlek_base INTERFACE ${VORLEK_WXBASE_LIBRARIES} ZLIB::ZLIB)

set(VORLEK_CORE_SOURCES)
set(below vorlek_base)
set(higher_dirs gui app cli tests bench)
foreach(layer ${VORLEK_LAYERS})
  foreach(dir ${VORLEK_LAYER_DIRS_${layer}})
    list(APPEND higher_dirs ${dir})
  endforeach()
endforeach()
foreach(layer ${VORLEK_LAYERS})
  set(layer_sources)
  set(layer_files)
  foreach(dir ${VORLEK_LAYER_DIRS_${layer}})
    list(REMOVE_ITEM higher_dirs ${dir})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB dir_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND layer_sources ${dir_sources})
    list(APPEND layer_files ${dir_files})
  endforeach()
  if(NOT layer_sources)
    continue()
  endif()
  list(APPEND VORLEK_CORE_SOURCES ${layer_sources})
  add_library(vorlek_${layer} STATIC ${layer_sources})
  target_link_libraries(vorlek_${layer} PUBLIC ${below})

  # The include check: reruns when a file of the layer changes.
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${layer}.checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLAYER=${layer} "-DHIGHER=${higher_dirs}" "-DFILES=${layer_files}"
            -DSTAMP=${stamp} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    DEPENDS ${layer_files} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
    COMMENT "Checking that layer ${layer} includes no higher layer"
    VERBATIM)
  add_custom_target(vorlek_${layer}_includes DEPENDS ${stamp})
  add_dependencies(vorlek_${layer} vorlek_${layer}_includes)

  # The link check: the layer's objects with the libraries below them only.
  add_executable(vorlek_${layer}_links ${CMAKE_CURRENT_SOURCE_DIR}/cmake/LayerLinkCheck.cpp
                 $<TARGET_OBJECTS:vorlek_${layer}>)
  target_link_libraries(vorlek_${layer}_links PRIVATE ${below})
  set_target_properties(vorlek_${layer}_links PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_CURRENT_BINARY_DIR}/layers)
  set(below vorlek_${layer})
endforeach()

# Everything the front ends and tests link: the top layer, and through it all the others.
add_library(vorlek_core INTERFACE)
target_link_libraries(vorlek_core INTERFACE ${below})
