# Writes the GLSL ES 3.00 version of one desktop shader (GLSL 330 core): the
# version line becomes "#version 300 es" with default precisions, the rest is
# the same text. Then checks it with glslangValidator for both clip-depth modes
# (the backend inserts that define after the version line), alone and with
# each set of VARIANTS.
file(READ ${SHADER} source)
string(FIND "${source}" "\n" firstLineEnd)
string(SUBSTRING "${source}" 0 ${firstLineEnd} versionLine)
if(NOT versionLine STREQUAL "#version 330 core")
  message(FATAL_ERROR "${SHADER}: expected \"#version 330 core\" on the first line")
endif()
math(EXPR restStart "${firstLineEnd} + 1")
string(SUBSTRING "${source}" ${restStart} -1 rest)
# NOTE: ES has no default precision for floats in fragment shaders; highp
# keeps world positions and depth as exact as on the desktop.
set(precisions "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\nprecision highp samplerCube;\n")
set(header "#version 300 es\n")
file(WRITE ${OUT} "${header}${precisions}${rest}")

get_filename_component(ext ${SHADER} EXT)
string(SUBSTRING ${ext} 1 -1 stage)
# VARIANTS: the define sets the game also builds the shader with, "|" between
# sets, "," between the defines of one, "=" between a name and its value.
set(defineSets "")
if(VARIANTS)
  string(REPLACE "|" ";" variantList "${VARIANTS}")
  foreach(variant IN LISTS variantList)
    string(REPLACE "=" " " variant "${variant}")
    string(REPLACE "," "\n#define " variant "${variant}")
    list(APPEND defineSets "#define ${variant}\n")
  endforeach()
endif()
if(VALIDATOR)
  foreach(defines "" ${defineSets})
    foreach(mode 0 1)
      set(temp ${OUT}.${mode}.${stage})
      file(WRITE ${temp} "${header}${defines}#define CLIP_DEPTH_ZERO_TO_ONE ${mode}\n${precisions}${rest}")
      execute_process(COMMAND ${VALIDATOR} -S ${stage} ${temp} RESULT_VARIABLE result OUTPUT_VARIABLE output)
      file(REMOVE ${temp})
      if(NOT result EQUAL 0)
        file(REMOVE ${OUT})
        message(FATAL_ERROR "${OUT} does not validate as GLSL ES 3.00 with \"${defines}\":\n${output}")
      endif()
    endforeach()
  endforeach()
endif()
