# Every shader is a file under content/shaders. GLSL has no include of its
# own, so a line `#include "X.glsl"` there is replaced by that file at
# configure time: the constant blocks and the vertex layout are written once
# (ObjectConstants, FrameConstants, TerrainConstants, VertexInputs) and every
# shader takes them from there. Editing a shader configures again.
set(COGMIRE_SHADER_SOURCE_DIR ${CMAKE_SOURCE_DIR}/content/shaders)
set(COGMIRE_GLSL_DIR ${CMAKE_BINARY_DIR}/glsl)
set(COGMIRE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(GLOB shaderFiles CONFIGURE_DEPENDS ${COGMIRE_SHADER_SOURCE_DIR}/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shaderFiles})

# The text of content/shaders/NAME with its includes in place.
function(cogmire_read_shader name out)
  file(READ ${COGMIRE_SHADER_SOURCE_DIR}/${name} text)
  string(REGEX MATCH "#include \"[^\"]+\"\n" line "${text}")
  while(line)
    string(REGEX REPLACE "#include \"([^\"]+)\"\n" "\\1" included "${line}")
    file(READ ${COGMIRE_SHADER_SOURCE_DIR}/${included} definitions)
    string(REPLACE "${line}" "${definitions}" text "${text}")
    string(REGEX MATCH "#include \"[^\"]+\"\n" line "${text}")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes a file only when its text changes, so nothing built from it is redone.
function(cogmire_write_if_changed path text)
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# content/shaders/NAME, whole, as ${COGMIRE_GLSL_DIR}/NAME.
function(cogmire_expand_shader name)
  cogmire_read_shader(${name} text)
  cogmire_write_if_changed(${COGMIRE_GLSL_DIR}/${name} "${text}")
endfunction()

# A header of the generated folder holding shaders compiled into the program
# (the sprites', the contact shadows'): `constexpr char NAME[]` for each
# NAME=FILE pair.
function(cogmire_embed_shaders header)
  set(text "// Generated from content/shaders by the build; edit the shaders there.\n#pragma once\n")
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 variable)
    list(GET pair 1 name)
    cogmire_read_shader(${name} source)
    string(APPEND text "\nconstexpr char ${variable}[] = R\"glsl(${source})glsl\";\n")
  endforeach()
  cogmire_write_if_changed(${COGMIRE_GENERATED_DIR}/${header} "${text}")
endfunction()

foreach(source ${COGMIRE_SHADER_SOURCES} ${COGMIRE_EMBEDDED_SHADER_SOURCES})
  cogmire_expand_shader(${source})
endforeach()
cogmire_embed_shaders(SpriteShaders.h kSpriteVertexShader=Sprite.vert kSpritePixelShader=Sprite.frag)
cogmire_embed_shaders(ContactShadowShaders.h kContactShadowVertexShader=ContactShadow.vert
                      kContactShadowPixelShader=ContactShadow.frag)
