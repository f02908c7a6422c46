# A module library from every .cpp of its folder, linking what it builds on. A folder that has only
# headers yet gives an interface library, so the layers can be laid out before they are filled.
function(kx_module_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# Makes a target wait for the generated pictures and sounds it reads.
function(kx_needs_assets target)
  foreach(assets kx_snd_assets kx_gfx_assets)
    if(TARGET ${assets})
      add_dependencies(${target} ${assets})
    endif()
  endforeach()
endfunction()
