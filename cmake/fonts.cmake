# Finds the two font files the game uses through fontconfig and copies them into the resource
# folder (fonts/), so the game never depends on where a distribution keeps its fonts.
find_program(FC_MATCH fc-match)
if(NOT FC_MATCH)
  message(FATAL_ERROR "fc-match (fontconfig) is missing: run scripts/deps")
endif()

function(kx_find_font out pattern expected)
  execute_process(COMMAND ${FC_MATCH} -f "%{file}" "${pattern}" OUTPUT_VARIABLE file
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(name "${file}" NAME)
  if(NOT name STREQUAL expected OR NOT EXISTS "${file}")
    message(FATAL_ERROR "Font ${expected} not found (fontconfig offered '${file}'): run scripts/deps")
  endif()
  set(${out} "${file}" PARENT_SCOPE)
endfunction()

kx_find_font(KX_FONT_YANONE "Yanone Kaffeesatz:style=Bold" "YanoneKaffeesatz-Bold.otf")
kx_find_font(KX_FONT_DEJAVU "DejaVu Sans:style=Book" "DejaVuSans.ttf")

file(MAKE_DIRECTORY ${KX_RESOURCE_DIR}/fonts)
configure_file(${KX_FONT_YANONE} ${KX_RESOURCE_DIR}/fonts/YanoneKaffeesatz-Bold.otf COPYONLY)
configure_file(${KX_FONT_DEJAVU} ${KX_RESOURCE_DIR}/fonts/DejaVuSans.ttf COPYONLY)
install(FILES ${KX_RESOURCE_DIR}/fonts/YanoneKaffeesatz-Bold.otf ${KX_RESOURCE_DIR}/fonts/DejaVuSans.ttf
        DESTINATION share/korvalux/fonts)
