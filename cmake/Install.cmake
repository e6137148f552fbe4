# What `cmake --install` and the package put on the machine: the three
# programs, their manual pages, the menu entry, the icon at each size the
# hicolor theme has a folder for, the software centre's description and
# the licence.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(GZIP gzip REQUIRED)
set(generated ${CMAKE_BINARY_DIR}/generated)

set(FULGRENIX_PROGRAMS fulgrenix fulgrenix-session fulgrenix-scan)
install(TARGETS ${FULGRENIX_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package's, or --strip) also drops the compilers'
# version notes: nothing runs them, and they differ between machines.
foreach(program IN LISTS FULGRENIX_PROGRAMS)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
endforeach()

# Every page in docs/man, as each program that comes adds its own, with
# the version and release day filled in (@PROJECT_VERSION@ and
# @FULGRENIX_RELEASE_DATE@ in its .TH line). Pages are compressed as
# Debian keeps them: best, and without a time stamp so that the same page
# always gives the same bytes.
file(GLOB man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
set(compressed_pages)
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  set(filled ${generated}/man/${name})
  configure_file(${page} ${filled} @ONLY)
  set(out ${filled}.gz)
  add_custom_command(OUTPUT ${out}
                     COMMAND ${GZIP} -9nc ${filled} > ${out}
                     DEPENDS ${filled} VERBATIM)
  list(APPEND compressed_pages ${out})
endforeach()

# The licence in the machine-readable form Debian reads: its lines
# indented by one space, an empty line as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "^MIT License\n\n" "" license_text "${license_text}")
string(REGEX REPLACE "\n$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REGEX REPLACE "\n" "\n " license_text " ${license_text}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${generated}/copyright @ONLY)

# The release's entry in the changelog Debian expects beside the licence.
# Whoever builds the package looks after it: Debian's own DEBFULLNAME and
# DEBEMAIL (else EMAIL) name them, as for dch. The project has no address
# of its own to put there, so without one the field holds a name only.
set(address "$ENV{DEBEMAIL}")
if(address STREQUAL "")
  set(address "$ENV{EMAIL}")
endif()
if(NOT address STREQUAL "")
  if(address MATCHES "<")
    set(maintainer "${address}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(maintainer "$ENV{DEBFULLNAME} <${address}>")
  else()
    set(maintainer "The Fulgrenix developers <${address}>")
  endif()
else()
  set(maintainer "The Fulgrenix developers")
endif()
set(FULGRENIX_MAINTAINER "${maintainer}" CACHE STRING "The package's maintainer, \"Name <address>\"")
execute_process(COMMAND date -u -R -d "${FULGRENIX_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE FULGRENIX_RELEASE_STAMP OUTPUT_STRIP_TRAILING_WHITESPACE)
set(changelog ${generated}/changelog)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${changelog} @ONLY)
add_custom_command(OUTPUT ${changelog}.gz
                   COMMAND ${GZIP} -9nc ${changelog} > ${changelog}.gz
                   DEPENDS ${changelog} VERBATIM)
add_custom_target(fulgrenix_docs ALL DEPENDS ${compressed_pages} ${changelog}.gz)
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES app/res/fulgrenix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 72 96 128 256)
  install(FILES app/res/mainicon-${size}.png RENAME fulgrenix.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Software centres find the description by the application's id.
set(FULGRENIX_APP_ID org.fulgrenix.fulgrenix)
configure_file(app/res/fulgrenix.metainfo.xml.in ${generated}/${FULGRENIX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${generated}/${FULGRENIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/fulgrenix)
install(FILES ${generated}/copyright ${changelog}.gz DESTINATION ${doc_dir})
