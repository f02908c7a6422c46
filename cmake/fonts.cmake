# Finds the two font files the game uses through fontconfig and copies them into the build tree's
# resource folder (fonts/), so the game never depends on where a distribution keeps its fonts.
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

# Installed, fonts/ holds links to the files of the font packages instead of copies, and the package
# depends on those (KX_FONT_PACKAGES). The links are absolute: they point at the system's fonts from
# wherever the tree is installed.
set(KX_FONT_PACKAGES fonts-yanone-kaffeesatz fonts-dejavu-core)
find_program(DPKG_QUERY dpkg-query)
foreach(font KX_FONT_YANONE KX_FONT_DEJAVU)
  file(REAL_PATH "${${font}}" ${font})
  if(DPKG_QUERY)
    execute_process(COMMAND ${DPKG_QUERY} -S "${${font}}" OUTPUT_VARIABLE owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE ":.*" "" owner "${owner}")
    if(NOT owner IN_LIST KX_FONT_PACKAGES)
      message(WARNING "${${font}} belongs to no package of ${KX_FONT_PACKAGES} ('${owner}'): "
                      "the installed links would not be covered by the package's dependencies")
    endif()
  endif()
endforeach()
install(CODE "set(kx_font_links \"${KX_FONT_YANONE}=YanoneKaffeesatz-Bold.otf;${KX_FONT_DEJAVU}=DejaVuSans.ttf\")
set(kx_font_dir \"${KX_INSTALL_RESOURCEDIR}/fonts\")" COMPONENT game)
install(CODE [[
  set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${kx_font_dir}")
  file(MAKE_DIRECTORY "${dir}")
  foreach(link ${kx_font_links})
    string(REGEX MATCH "^(.*)=([^=]*)$" _ "${link}")
    message(STATUS "Linking: ${dir}/${CMAKE_MATCH_2} -> ${CMAKE_MATCH_1}")
    file(REMOVE "${dir}/${CMAKE_MATCH_2}")
    file(CREATE_LINK "${CMAKE_MATCH_1}" "${dir}/${CMAKE_MATCH_2}" SYMBOLIC)
  endforeach()
]] COMPONENT game)
