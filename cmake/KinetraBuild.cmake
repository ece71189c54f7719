# Shared build settings: compiler cache, sanitizers, warnings, and the helper
# that turns one subsystem folder into one library target.

find_program(KINETRA_CCACHE ccache)
if(KINETRA_CCACHE)
  # Precompiled headers change every time; ccache needs to be told that is fine.
  # Paths below the source folder are hashed relative to it, and the build
  # folder is left out of the hash of objects with debug information, so a
  # fresh clone or a second work tree elsewhere still finds its objects in
  # the cache.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KINETRA_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

# Each target is compiled in batches of sources joined into one file: the
# headers (Qt's, GoogleTest's) are read and their templates compiled once a
# batch rather than once a source, which more than halves a cold build. Turn
# it off for a build that recompiles single files after small edits.
option(KINETRA_UNITY_BUILD "Compile each target's sources in batches" ON)
set(KINETRA_UNITY_BATCH 16 CACHE STRING "Sources in one batch of a unity build")
if(KINETRA_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KINETRA_UNITY_BATCH})
endif()

# mold links the large statically linked test programs several times faster
# than the default linker; GCC 12 and clang take it by name.
find_program(KINETRA_MOLD mold)
if(KINETRA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(KINETRA_SANITIZE)
  set(_kinetra_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_kinetra_san})
  add_link_options(${_kinetra_san})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis reports false "maybe uninitialized" warnings on
    # member-function pointers once the sanitizers instrument the code.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  # Line tables only (all a sanitizer report shows), compressed; programs
  # that are not position independent keep the relocations of the
  # sanitizers' data small. Code stays -fPIC, as Qt asks.
  add_compile_options(-g1 -gz)
  add_link_options(-gz $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

# The sanitizers' data (UBSan's type descriptors and source locations) is most
# of a test program: linked statically, each of some sixty test and seed-replay
# programs carried its own copy of the whole framework, about 100 MB apiece and
# 7 GB a build, more than a small CI machine's disk holds. Shared, the
# framework is linked once. The product and the fuzz build stay static.
option(KINETRA_SHARED_LIBRARIES "Build the subsystems as shared libraries"
       ${KINETRA_SANITIZE})
if(KINETRA_SHARED_LIBRARIES)
  set(KINETRA_LIBRARY_TYPE SHARED)
else()
  set(KINETRA_LIBRARY_TYPE STATIC)
endif()

if(KINETRA_TSAN)
  # ThreadSanitizer (scripts/tsan.sh): optimised a little, or the suites crawl.
  set(_kinetra_tsan -fsanitize=thread -fno-omit-frame-pointer -O1 -g)
  add_compile_options(${_kinetra_tsan})
  add_link_options(${_kinetra_tsan})
endif()

if(KINETRA_FUZZ)
  # Fuzzers run millions of inputs: build them optimised, with debug info so a
  # crash still shows file and line. An explicit build type still wins.
  if(NOT CMAKE_BUILD_TYPE)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
  endif()
  # Coverage for the libraries too, not only the fuzz programs themselves.
  # Every sanitizer report ends the run, as in the test build: a report that
  # is printed and passed over is a find that libFuzzer never keeps.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Stored numbers never go through the C locale functions; Qt's own keywords stay
# available for the GUI parts.
add_compile_definitions(QT_NO_CAST_FROM_BYTEARRAY QT_DEPRECATED_WARNINGS)

set(KINETRA_BASE_DIR ${PROJECT_SOURCE_DIR}/framework/base/CrossPlatform)

# kinetra_absolute_sources(<out> <folder> sources...)
# The sources as absolute paths; relative ones are taken from the folder.
function(kinetra_absolute_sources out folder)
  set(_sources)
  foreach(_s IN LISTS ARGN)
    get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${folder})
    list(APPEND _sources ${_abs})
  endforeach()
  set(${out} ${_sources} PARENT_SCOPE)
endfunction()

set(KINETRA_LIBRARY_PCH
    <QtCore/QString> <QtCore/QList> <QtCore/QMap> <QtCore/QVector>
    <QtCore/QMutex> <QtCore/QDebug> <QtXml/QDomElement>)

# kinetra_use_shared_pch(<target>)
# With GCC one precompiled header serves every library: one per target costs
# about 100 MB each and saves nothing. GCC takes a header built without a
# user's other Qt module macros (none of these headers reads them); clang
# refuses one, so there each target keeps its own. The first call makes the target that owns it.
function(kinetra_use_shared_pch target)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} PRIVATE ${KINETRA_LIBRARY_PCH})
    return()
  endif()
  if(NOT TARGET KinetraSharedPch)
    # GCC refuses a header built with a macro its user lacks: so Qt's Core
    # only (every library has it), and Xml's headers without its macro.
    add_library(KinetraSharedPch STATIC ${PROJECT_SOURCE_DIR}/cmake/SharedPch.cpp)
    target_link_libraries(KinetraSharedPch PRIVATE Qt5::Core)
    target_include_directories(KinetraSharedPch PRIVATE
      $<TARGET_PROPERTY:Qt5::Xml,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(KinetraSharedPch PRIVATE ${KINETRA_LIBRARY_PCH})
  endif()
  target_precompile_headers(${target} REUSE_FROM KinetraSharedPch)
endfunction()

# kinetra_add_subsystem(<target> SOURCES ... [DEPS ...] [QT ...])
# Builds the listed sources (relative to the calling folder, or absolute) into a
# library (static, or shared in the sanitizer build). A target without .cpp sources becomes a header-only
# INTERFACE target.
function(kinetra_add_subsystem target)
  # SHARED: a library others load by themselves, shared in every build.
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPS;QT" ${ARGN})
  kinetra_absolute_sources(_sources ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_SOURCES})
  set(_cpp ${_sources})
  list(FILTER _cpp INCLUDE REGEX "\\.cpp$")
  set(_qt)
  foreach(_c IN LISTS ARG_QT)
    list(APPEND _qt Qt5::${_c})
  endforeach()
  set(_type ${KINETRA_LIBRARY_TYPE})
  if(ARG_SHARED)
    set(_type SHARED)
  endif()
  if(_cpp)
    add_library(${target} ${_type} ${_sources})
    target_include_directories(${target} PUBLIC ${KINETRA_BASE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${_qt})
    kinetra_use_shared_pch(${target})
  else()
    add_library(${target} INTERFACE ${_sources})
    target_include_directories(${target} INTERFACE ${KINETRA_BASE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${_qt})
  endif()
  # What the include check needs: the folder the target owns and the targets
  # it may see.
  set_property(GLOBAL APPEND PROPERTY KINETRA_SUBSYSTEMS ${target})
  set_target_properties(${target} PROPERTIES
    KINETRA_FOLDER ${CMAKE_CURRENT_SOURCE_DIR} KINETRA_DEPS "${ARG_DEPS}")
endfunction()

# Writes the subsystems, one a line, for the include check
# (scripts/check_includes.py): "target|folder|direct deps|include folders",
# lists separated by ';'. Runs once every folder has been added.
function(kinetra_write_subsystem_manifest)
  get_property(_targets GLOBAL PROPERTY KINETRA_SUBSYSTEMS)
  set(_text "")
  foreach(_t IN LISTS _targets)
    get_target_property(_folder ${_t} KINETRA_FOLDER)
    get_target_property(_deps ${_t} KINETRA_DEPS)
    get_target_property(_roots ${_t} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT _deps)
      set(_deps "")
    endif()
    if(NOT _roots)
      set(_roots "")
    endif()
    string(APPEND _text "${_t}|${_folder}|${_deps}|${_roots}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/KinetraSubsystems.txt "${_text}")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kinetra_write_subsystem_manifest)
