# What an installation holds, and the Debian package cpack makes of it (scripts/package):
#   bin/tavermoss, bin/tavermoss-db        links to the programs in their own folder
#   lib/tavermoss/                         the programs, tavermoss-xls (the reader of old
#                                          Excel files) and libEngine12.so: local mode
#   share/tavermoss/help/                  the help topics
#   share/tavermoss/hledger/               rules for reading a batch file into hledger
#   share/applications/tavermoss.desktop   the desktop entry, with its icons in
#   share/icons/hicolor/                   scalable/ and PNG sizes rendered here
#   share/metainfo/                        the AppStream description
#   share/man/man1/                        tavermoss(1), tavermoss-db(1)
#   share/doc/tavermoss/                   copyright, changelog
# The programs find what they read at run time relative to their own folder, so the
# installed tree works wherever it is unpacked.

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(TAVERMOSS_HOMEPAGE "https://tavermoss.example.org" CACHE STRING
    "The project's web site; the AppStream screenshot is its docs/main-window.png")
set(TAVERMOSS_APPSTREAM_ID "org.tavermoss.Tavermoss" CACHE STRING
    "The AppStream component id, also the name of the metainfo file")

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(made ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${made})
set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/tavermoss)

# The newest changelog entry names the release: its version must be the project's, and
# it gives the package its maintainer and the AppStream release its date.
file(READ ${packaging}/changelog changelog)
if(NOT changelog MATCHES "^tavermoss \\(([^)]+)\\)")
    message(FATAL_ERROR "packaging/changelog does not begin with a \"tavermoss (VERSION)\" entry")
endif()
set(TAVERMOSS_RELEASE_VERSION ${CMAKE_MATCH_1})
if(NOT TAVERMOSS_RELEASE_VERSION STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/changelog's newest entry is for ${TAVERMOSS_RELEASE_VERSION} "
                        "but the project is ${PROJECT_VERSION}: add an entry for it")
endif()
if(NOT changelog MATCHES
   "\n -- ([^\n]+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry has no \" -- NAME <MAIL>  DATE\" line")
endif()
set(TAVERMOSS_MAINTAINER "${CMAKE_MATCH_1}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_3} month)
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(month 0${month})
endif()
set(day ${CMAKE_MATCH_2})
if(day LESS 10)
    set(day 0${day})
endif()
set(TAVERMOSS_RELEASE_DATE "${CMAKE_MATCH_4}-${month}-${day}")

# The programs, and the links to them from bin/ and to the installed engine: relative,
# so that they hold in any root the package is unpacked into.
install(TARGETS tavermoss tavermoss-db tavermoss-xls RUNTIME DESTINATION ${TAVERMOSS_INSTALL_PROGRAMDIR})
file(MAKE_DIRECTORY ${made}/links/bin ${made}/links/programs)
file(RELATIVE_PATH to_programs "/${CMAKE_INSTALL_BINDIR}" "/${TAVERMOSS_INSTALL_PROGRAMDIR}")
foreach(program tavermoss tavermoss-db)
    file(CREATE_LINK ${to_programs}/${program} ${made}/links/bin/${program} SYMBOLIC)
    install(FILES ${made}/links/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
if(FIREBIRD_ENGINE_PLUGIN)
    file(RELATIVE_PATH to_engine "${CMAKE_INSTALL_PREFIX}/${TAVERMOSS_INSTALL_PROGRAMDIR}"
         ${FIREBIRD_ENGINE_PLUGIN})
    file(CREATE_LINK ${to_engine} ${made}/links/programs/libEngine12.so SYMBOLIC)
    install(FILES ${made}/links/programs/libEngine12.so
            DESTINATION ${TAVERMOSS_INSTALL_PROGRAMDIR})
elseif(TAVERMOSS_PACKAGE)
    message(FATAL_ERROR "The embedded Firebird engine (libEngine12.so of firebird3.0-server-core) "
                        "was not found: the package would install a client-only Tavermoss")
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${TAVERMOSS_INSTALL_DATADIR}/help)
install(FILES ${PROJECT_SOURCE_DIR}/share/hledger/tavermoss-batch.rules
        DESTINATION ${TAVERMOSS_INSTALL_DATADIR}/hledger)
install(FILES ${packaging}/tavermoss.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/tavermoss.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${packaging}/tavermoss.metainfo.xml.in
               ${made}/${TAVERMOSS_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${made}/${TAVERMOSS_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packaging}/copyright DESTINATION ${docdir})

# Made at build time: the PNG icons, the manual pages and the compressed changelog. A
# development build without the tools goes without them; a package build may not.
find_program(RSVG_CONVERT rsvg-convert)
find_program(SCDOC scdoc)
find_program(GZIP gzip)
set(missing_tools)
foreach(tool RSVG_CONVERT SCDOC GZIP)
    if(NOT ${tool})
        list(APPEND missing_tools ${tool})
    endif()
endforeach()
if(missing_tools)
    set(missing_message "Not found: ${missing_tools} (scripts/install-deps installs them); "
                        "an installation would lack the PNG icons, manual pages or changelog")
    if(TAVERMOSS_PACKAGE)
        message(FATAL_ERROR ${missing_message})
    endif()
    message(STATUS ${missing_message})
endif()

set(made_files)
if(RSVG_CONVERT)
    foreach(size 16 32 48 64 128 256)
        set(png ${made}/icons/${size}x${size}/tavermoss.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${made}/icons/${size}x${size}
            COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
                    --output=${png} ${PROJECT_SOURCE_DIR}/resources/tavermoss.svg
            DEPENDS ${PROJECT_SOURCE_DIR}/resources/tavermoss.svg
            COMMENT "Rendering the ${size}x${size} icon"
            VERBATIM)
        list(APPEND made_files ${png})
        install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
endif()

# gzip -n leaves out the name and time stamp, so an unchanged page makes the same file.
if(SCDOC AND GZIP)
    set(TAVERMOSS_PROGRAM_PATH ${CMAKE_INSTALL_PREFIX}/${TAVERMOSS_INSTALL_PROGRAMDIR})
    set(TAVERMOSS_DATA_PATH ${CMAKE_INSTALL_PREFIX}/${TAVERMOSS_INSTALL_DATADIR})
    foreach(page tavermoss.1 tavermoss-db.1)
        configure_file(${packaging}/${page}.scd ${made}/man/${page}.scd @ONLY)
        add_custom_command(OUTPUT ${made}/man/${page}.gz
            COMMAND ${CMAKE_COMMAND} -DPROGRAM=${SCDOC} -DINPUT=${made}/man/${page}.scd
                    -DOUTPUT=${made}/man/${page} -P ${PROJECT_SOURCE_DIR}/cmake/Pipe.cmake
            COMMAND ${CMAKE_COMMAND} -DPROGRAM=${GZIP} -DARGS=-9n -DINPUT=${made}/man/${page}
                    -DOUTPUT=${made}/man/${page}.gz -P ${PROJECT_SOURCE_DIR}/cmake/Pipe.cmake
            DEPENDS ${made}/man/${page}.scd ${PROJECT_SOURCE_DIR}/cmake/Pipe.cmake
            COMMENT "Making the manual page ${page}"
            VERBATIM)
        list(APPEND made_files ${made}/man/${page}.gz)
        install(FILES ${made}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
endif()
if(GZIP)
    add_custom_command(OUTPUT ${made}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -DPROGRAM=${GZIP} -DARGS=-9n -DINPUT=${packaging}/changelog
                -DOUTPUT=${made}/changelog.gz -P ${PROJECT_SOURCE_DIR}/cmake/Pipe.cmake
        DEPENDS ${packaging}/changelog ${PROJECT_SOURCE_DIR}/cmake/Pipe.cmake
        VERBATIM)
    list(APPEND made_files ${made}/changelog.gz)
    install(FILES ${made}/changelog.gz DESTINATION ${docdir})
endif()
add_custom_target(tavermoss_install_files ALL DEPENDS ${made_files})

# The Debian package. dpkg-shlibdeps adds the libraries the programs link; the rest are
# what they use without linking: the embedded engine (loaded by the Firebird client
# library), gbak and gfix for the administrator, xdg-open for mail and documents, Qt's
# SVG image plugin for the icons and its platform plugins to open a window at all.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavermoss)
set(CPACK_PACKAGE_VENDOR "The Tavermoss developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "purchase orders, vendors' invoices and export batches")
# One text: set() with several values would join them with ";".
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tavermoss is a desktop purchase-order system for small organisations.\n"
    "Users raise purchase orders with coded lines, have them authorised by\n"
    "users whose level covers the total, print them, record vendors' invoices\n"
    "with VAT against them, close orders fully or partly and hand invoices to\n"
    "the accounts system in export batches.\n"
    "\n"
    "One workstation keeps its database in a file opened by the embedded\n"
    "Firebird engine; several share a database on a Firebird server.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVERMOSS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TAVERMOSS_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "firebird3.0-server-core, firebird3.0-utils, xdg-utils, libqt6svg6, qt6-qpa-plugins")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SOURCE_GENERATOR TXZ)
include(CPack)
