# Installs the build into PREFIX and checks the result as a desktop would see it:
# every program with its compressed manual pages (English and Russian), the
# desktop entry and the metadata (validated where they lie), the schema of the
# registry's rules, each icon as a PNG of its size, and the documents and data
# that lie beside them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(program ${PROGRAMS})
  if(NOT EXISTS ${PREFIX}/bin/${program} OR IS_DIRECTORY ${PREFIX}/bin/${program})
    message(FATAL_ERROR "not installed: bin/${program}")
  endif()
  foreach(page ${PREFIX}/share/man/man1/${program}.1.gz ${PREFIX}/share/man/ru/man1/${program}.1.gz)
    if(NOT EXISTS ${page})
      message(FATAL_ERROR "no manual page: ${page}")
    endif()
    file(READ ${page} magic LIMIT 2 HEX)
    if(NOT magic STREQUAL "1f8b")
      message(FATAL_ERROR "${page}: not gzip-compressed")
    endif()
  endforeach()
endforeach()

foreach(file
    share/bash-completion/completions/veltora-batch
    share/bash-completion/completions/veltora-journal
    share/bash-completion/completions/veltora-check
    share/doc/veltora/copyright
    share/doc/veltora/changelog.gz
    share/veltora/verification_batch.json
    share/veltora/template.schema.json)
  if(NOT EXISTS ${PREFIX}/${file} OR IS_DIRECTORY ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(desktop_file ${PREFIX}/share/applications/${APPLICATION_ID}.desktop)
execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop_file} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "desktop-file-validate failed on ${desktop_file}")
endif()

# Checks the metadata together with the desktop entry and icons it points to.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --pedantic ${PREFIX}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate-tree failed on ${PREFIX}")
endif()

# The schema is installed and compiles: a file the registry takes validates against it.
set(schema ${PREFIX}/share/veltora/schema/registry_import.xsd)
execute_process(COMMAND ${XMLLINT} --noout --schema ${schema} ${EXAMPLE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xmllint --schema ${schema} failed on ${EXAMPLE}")
endif()

foreach(size ${ICON_SIZES})
  set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APPLICATION_ID}.png)
  if(NOT EXISTS ${icon})
    message(FATAL_ERROR "not installed: ${icon}")
  endif()
  # The PNG signature, then the header chunk's width and height (big-endian).
  file(READ ${icon} signature LIMIT 8 HEX)
  file(READ ${icon} width OFFSET 16 LIMIT 4 HEX)
  file(READ ${icon} height OFFSET 20 LIMIT 4 HEX)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${icon}: not a ${size} x ${size} PNG (${width} x ${height})")
  endif()
endforeach()
