# The libraries of outside/, one folder each: static code that the program, the tests and the tools
# link, and run-time libraries that the program loads by file name from its library folder.

# A static library of the calling folder's .cpp and .h files, less the files named in EXCLUDE (the
# entries of a run-time library, which that library compiles itself). STRICT_FP turns off
# floating-point contraction, so that the same beats give the same figures on every machine and
# compiler. PROGRAM marks a library that the program links at load time: it joins the list that
# HOLTER_OUTSIDE_LIBS holds once every folder has been read.
function(holter_outside_library target)
  cmake_parse_arguments(O "STRICT_FP;PROGRAM" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(name ${O_EXCLUDE})
    string(REPLACE "." "\\." pattern "${name}")
    list(FILTER sources EXCLUDE REGEX "/${pattern}$")
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${O_DEPS})
  if(O_STRICT_FP)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
  endif()
  if(O_PROGRAM)
    set_property(GLOBAL APPEND PROPERTY HOLTER_OUTSIDE_LIBS ${target})
  endif()
endfunction()

# A run-time library: lib<OUTPUT_NAME>.so, built from SOURCES (by default every .cpp and .h of the
# calling folder) and linked privately with LINK. Only what its entries mark for export is
# visible; EXPORTS names a version script that narrows them further, and LINK_OPTIONS adds to the
# link (--exclude-libs keeps the symbols of the static code it links out of its exports).
function(holter_runtime_library target)
  cmake_parse_arguments(R "" "OUTPUT_NAME;EXPORTS" "SOURCES;LINK;LINK_OPTIONS" ${ARGN})
  if(NOT R_SOURCES)
    file(GLOB R_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${target} SHARED ${R_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${R_OUTPUT_NAME} CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${R_LINK})
  target_link_options(${target} PRIVATE ${R_LINK_OPTIONS})
  if(R_EXPORTS)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${R_EXPORTS})
    target_link_options(${target} PRIVATE -Wl,--version-script=${R_EXPORTS})
  endif()
endfunction()

# The targets among LOADERS that load `library` from the program's library folder at run time are
# built after it; TEST_LINK names the library's static code, which test_outside links as well to
# call it directly. The targets are looked up once the whole project has been read, since the
# program, the tests and the fuzz programs are defined after outside/.
function(holter_load_order library)
  cmake_parse_arguments(B "" "TEST_LINK" "LOADERS" ${ARGN})
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
    CALL holter_add_load_order [[${library}]] [[${B_TEST_LINK}]] ${B_LOADERS})")
endfunction()

function(holter_add_load_order library test_link)
  if(test_link AND TARGET test_outside)
    target_link_libraries(test_outside PRIVATE ${test_link})
  endif()
  foreach(target ${ARGN})
    if(TARGET ${target})
      add_dependencies(${target} ${library})
    endif()
  endforeach()
endfunction()
