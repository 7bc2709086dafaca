# The section packer: appends the phrase data to built executables.
add_executable(quillon-pack-sections ${CMAKE_CURRENT_LIST_DIR}/SectionPacker.cpp)
target_include_directories(quillon-pack-sections PRIVATE ${PROJECT_SOURCE_DIR})

set(QUILLON_PHRASE_SOURCE ${PROJECT_SOURCE_DIR}/data/Quillon.lng.txt CACHE INTERNAL "")
# Adding or removing the phrase file changes the folder; reconfigure then so the
# packing step picks it up.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data)

# quillon_append_phrases(target): after linking, add the beginning mark and the
# section "Section:Quillon.lng" (UTF-16LE, converted from the UTF-8 source).
# Without the source file only the beginning mark is appended.
function(quillon_append_phrases target)
  set(args)
  if(EXISTS ${QUILLON_PHRASE_SOURCE})
    list(APPEND args --text "Section:Quillon.lng" ${QUILLON_PHRASE_SOURCE})
    # Relink (and so repack) when the phrases change.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${QUILLON_PHRASE_SOURCE})
  endif()
  add_dependencies(${target} quillon-pack-sections)
  if(CMAKE_OBJCOPY AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    # In a section of their own, not after the image: stripping (cmake --install
    # --strip, a distribution's packaging) keeps sections but drops appended data.
    # The reader finds them by their mark all the same.
    set(blob $<TARGET_FILE:${target}>.sections)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND $<TARGET_FILE:quillon-pack-sections> --only-sections ${blob} ${args}
      COMMAND ${CMAKE_OBJCOPY} --remove-section .quillon --add-section .quillon=${blob}
              --set-section-flags .quillon=noload,readonly $<TARGET_FILE:${target}>
      COMMAND ${CMAKE_COMMAND} -E rm -f ${blob}
      COMMENT "Adding phrase data to ${target}"
      VERBATIM)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND $<TARGET_FILE:quillon-pack-sections> $<TARGET_FILE:${target}> ${args}
      COMMENT "Appending phrase data to ${target}"
      VERBATIM)
  endif()
endfunction()
