# The browser build (Emscripten, WebGL 2), included by the top CMakeLists when
# configured with emcmake. It writes the page into ${CMAKE_BINARY_DIR}/page:
# index.html, cogmire.js, cogmire.wasm and cogmire.data, the content tree
# preloaded into Emscripten's file system at the same relative paths.
#
# COGMIRE_WEB_DEPS: SDL2, zlib, libpng and libjpeg-turbo built for Emscripten
#   (the folder scripts/libraries.sh prints); COGMIRE_WEB_CONTENT: a content
#   tree made by the desktop build's generator (web.sh passes build/game).
set(COGMIRE_WEB_DEPS "" CACHE PATH "Emscripten builds of the libraries")
set(COGMIRE_WEB_CONTENT "" CACHE PATH "The generated content tree to preload")
if(NOT EXISTS ${COGMIRE_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "No Emscripten libraries in \"${COGMIRE_WEB_DEPS}\": set COGMIRE_WEB_DEPS to what "
                      "scripts/libraries.sh emscripten sdl2 zlib png jpeg prints (web.sh does)")
endif()
if(NOT EXISTS ${COGMIRE_WEB_CONTENT}/Models)
  message(FATAL_ERROR "COGMIRE_WEB_CONTENT must name a generated content tree (build/game)")
endif()

set(COGMIRE_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
file(MAKE_DIRECTORY ${COGMIRE_PAGE_DIR})

# The decimal reader's fallback for a standard library without floating-point
# from_chars. NOTE: the header sits in /usr/include, which must not be on an
# Emscripten include path; a folder with a link to it alone is.
find_path(COGMIRE_FAST_FLOAT_DIR fast_float/fast_float.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(COGMIRE_WEB_INCLUDE ${CMAKE_BINARY_DIR}/include)
file(MAKE_DIRECTORY ${COGMIRE_WEB_INCLUDE})
file(CREATE_LINK ${COGMIRE_FAST_FLOAT_DIR}/fast_float ${COGMIRE_WEB_INCLUDE}/fast_float SYMBOLIC)

file(GLOB_RECURSE COGMIRE_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/src/app/*.cpp
  ${CMAKE_SOURCE_DIR}/src/scene/*.cpp
  ${CMAKE_SOURCE_DIR}/src/gameplay/*.cpp
  ${CMAKE_SOURCE_DIR}/src/assets/*.cpp)
add_library(cogmire_core STATIC ${COGMIRE_CORE_SOURCES})
add_dependencies(cogmire_core cogmire_layers)
target_include_directories(cogmire_core PRIVATE ${COGMIRE_GENERATED_DIR})
# NOTE: SDL2's folder comes before the system ones: Emscripten's sysroot has
# SDL 1 headers under the same names.
target_include_directories(cogmire_core PUBLIC ${CMAKE_SOURCE_DIR}/src ${COGMIRE_WEB_DEPS}/include/SDL2)
target_include_directories(cogmire_core SYSTEM PUBLIC ${COGMIRE_WEB_DEPS}/include ${COGMIRE_WEB_INCLUDE})
target_compile_definitions(cogmire_core PUBLIC ${COGMIRE_SHADER_FILES_DEFINITION})
target_link_libraries(cogmire_core PUBLIC
  ${COGMIRE_WEB_DEPS}/lib/libSDL2.a ${COGMIRE_WEB_DEPS}/lib/libpng16.a
  ${COGMIRE_WEB_DEPS}/lib/libturbojpeg.a ${COGMIRE_WEB_DEPS}/lib/libz.a)

# The five shaders as GLSL ES 3.00, made from the desktop sources and checked.
set(COGMIRE_SHADER_DIR ${COGMIRE_GLSL_DIR})  # the shaders with their includes in place
set(COGMIRE_WEB_SHADER_DIR ${CMAKE_BINARY_DIR}/shaders)
find_program(GLSLANG_VALIDATOR glslangValidator NO_CMAKE_FIND_ROOT_PATH)
set(COGMIRE_WEB_SHADERS)
# The terrain builds its shader again with its layers packed (Terrain.cpp).
set(COGMIRE_VARIANTS_PixelShader_Terrain "PACKED_LAYERS=1|PACKED_LAYERS=4,DETAIL_IN_FIRST_LAYER=1")
foreach(source file IN ZIP_LISTS COGMIRE_SHADER_SOURCES COGMIRE_SHADER_FILES)
  set(out ${COGMIRE_WEB_SHADER_DIR}/${file})
  get_filename_component(stem ${source} NAME_WE)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSHADER=${COGMIRE_SHADER_DIR}/${source} -DOUT=${out}
            -DVALIDATOR=${GLSLANG_VALIDATOR} "-DVARIANTS=${COGMIRE_VARIANTS_${stem}}"
            -P ${CMAKE_SOURCE_DIR}/web/EsslShader.cmake
    DEPENDS ${COGMIRE_SHADER_DIR}/${source} ${CMAKE_SOURCE_DIR}/web/EsslShader.cmake
    COMMENT "GLSL ES version of ${source}"
    VERBATIM)  # NOTE: the variant list's "|" must reach cmake, not the shell
  list(APPEND COGMIRE_WEB_SHADERS ${out})
endforeach()
add_custom_target(cogmire_web_shaders DEPENDS ${COGMIRE_WEB_SHADERS})

add_executable(cogmire src/main.cpp)
add_dependencies(cogmire cogmire_web_shaders)
# The page's file system holds the content at its root, the working directory.
target_compile_definitions(cogmire PRIVATE COGMIRE_VERSION="${PROJECT_VERSION}"
                           COGMIRE_DATA_FROM_BIN="${COGMIRE_DATA_FROM_BIN}")
target_link_libraries(cogmire PRIVATE cogmire_core)
set_target_properties(cogmire PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${COGMIRE_PAGE_DIR} SUFFIX .js)
set(COGMIRE_PRELOAD)
foreach(folder Models Textures Terrains Fonts Sounds)
  if(EXISTS ${COGMIRE_WEB_CONTENT}/${folder})
    list(APPEND COGMIRE_PRELOAD "SHELL:--preload-file ${COGMIRE_WEB_CONTENT}/${folder}@/${folder}")
  endif()
endforeach()
foreach(shader ${COGMIRE_WEB_SHADERS})
  get_filename_component(name ${shader} NAME)
  list(APPEND COGMIRE_PRELOAD "SHELL:--preload-file ${shader}@/${name}")
endforeach()
target_link_options(cogmire PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  # NOTE: the game's loop never returns; Asyncify lets the platform layer
  # hand the page its turn once a frame (requestAnimationFrame) from inside it.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 "SHELL:-sASYNCIFY_IMPORTS=['cogmire_wait_for_frame']"
  -sEXIT_RUNTIME=1 -sENVIRONMENT=web "SHELL:-sEXPORTED_RUNTIME_METHODS=['callMain']"
  # NOTE: SDL's Web Audio backend needs page helpers that only Emscripten's
  # own SDL port brings in; web/audio.js asks for them.
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/audio.js"
  "SHELL:-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['cogmire_audio_helpers']"
  ${COGMIRE_PRELOAD})
set_property(TARGET cogmire APPEND PROPERTY LINK_DEPENDS ${COGMIRE_WEB_SHADERS} ${CMAKE_SOURCE_DIR}/web/audio.js)

configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${COGMIRE_PAGE_DIR}/index.html COPYONLY)
