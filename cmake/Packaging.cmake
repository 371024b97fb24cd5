# The Debian package, built by CPack: `scripts/package.sh` (or, after a build,
# `cpack --config build/default/CPackConfig.cmake -B build/default/packages`) writes
# build/default/packages/z4-merix_VERSION_ARCH.deb.
#
# Layout: the programs in /opt/z4-merix, side by side, because Z4-MERIX and merixcfg start
# ferrum from their own folder and Z4-MERIX reads its settings and language files from the
# folder Z4MERIX/ beside itself; the settings file there links to the configuration file
# /etc/z4-merix/Z4MERIX.ini, which dpkg keeps across upgrades; the user guide with every document
# it links to in /opt/z4-merix/doc, where the program's help viewer reads it; /usr/bin links for
# the commands, each with its manual page (generated from its --help); a desktop entry whose Exec
# names the program in /opt; the icon as SVG and PNGs in the hicolor theme; AppStream metadata;
# the copyright file and changelog in /usr/share/doc/z4-merix.
if(NOT MERIX_BUILD_QT)
    return()
endif()

set(MERIX_PACKAGE_DIR opt/z4-merix)
# The settings and language files that ship beside the program (Z4MERIX.ini, Z4MERIX_L.en).
set(MERIX_PACKAGE_LANGUAGE_FOLDER ${CMAKE_SOURCE_DIR}/src/resources/Z4MERIX)
# The program's icon 128, installed as z4-merix.svg into the icon theme.
set(MERIX_PACKAGE_ICON ${CMAKE_SOURCE_DIR}/src/resources/images/icon_128.svg)
set(MERIX_PACKAGE_ICON_SIZES 16 22 24 32 48 64 128 256)
set(MERIX_PACKAGE_SETTINGS etc/z4-merix/Z4MERIX.ini)
set(MERIX_PACKAGE_METAINFO_ID invalid.z4_merix.z4merix)
set(MERIX_PACKAGE_DOC usr/share/doc/z4-merix)
set(staging ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${staging})

foreach(program Z4-MERIX ferrum ferrum-chooser merixcfg)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${MERIX_PACKAGE_DIR})
    endif()
endforeach()

# Z4MERIX/: the shipped language files, and the settings file as a link to its configuration
# file in /etc.
install(DIRECTORY DESTINATION ${MERIX_PACKAGE_DIR}/Z4MERIX)
if(IS_DIRECTORY ${MERIX_PACKAGE_LANGUAGE_FOLDER})
    install(DIRECTORY ${MERIX_PACKAGE_LANGUAGE_FOLDER}/ DESTINATION ${MERIX_PACKAGE_DIR}/Z4MERIX
        PATTERN Z4MERIX.ini EXCLUDE)
    install(FILES ${MERIX_PACKAGE_LANGUAGE_FOLDER}/Z4MERIX.ini DESTINATION etc/z4-merix)
    file(CREATE_LINK /${MERIX_PACKAGE_SETTINGS} ${staging}/Z4MERIX.ini SYMBOLIC)
    install(FILES ${staging}/Z4MERIX.ini DESTINATION ${MERIX_PACKAGE_DIR}/Z4MERIX)
    file(WRITE ${staging}/conffiles "/${MERIX_PACKAGE_SETTINGS}\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${staging}/conffiles)
endif()

# doc/: the user guide, every document beside it (the guide links some, they link others) and
# the pictures, where the help command looks for them.
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/user-guide.md)
    file(GLOB documents ${CMAKE_SOURCE_DIR}/docs/*.md)
    install(FILES ${documents} DESTINATION ${MERIX_PACKAGE_DIR}/doc)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${MERIX_PACKAGE_DIR}/doc
        OPTIONAL FILES_MATCHING PATTERN "*.png")
endif()

# The commands on the PATH, each with its manual page from its own --help and --version.
find_program(MERIX_HELP2MAN help2man)
find_program(MERIX_GZIP gzip REQUIRED)
set(generated)
set(z4-merix_what "configure the MERIX counter and pulse-output module of a PLC")
set(merixcfg_what "inspect and convert MERIX configuration files, reach a PLC through ferrum")
set(ferrum_what "communication server with simulated PLC links and MERIX modules")
foreach(link z4-merix:Z4-MERIX merixcfg:merixcfg ferrum:ferrum)
    string(REPLACE ":" ";" link ${link})
    list(GET link 0 name)
    list(GET link 1 program)
    if(NOT TARGET ${program})
        continue()
    endif()
    file(CREATE_LINK /${MERIX_PACKAGE_DIR}/${program} ${staging}/${name} SYMBOLIC)
    install(FILES ${staging}/${name} DESTINATION usr/bin)
    if(MERIX_HELP2MAN)
        add_custom_command(OUTPUT ${staging}/${name}.1.gz
            COMMAND ${MERIX_HELP2MAN} --no-info --section=1 --source=Z4-MERIX
                "--name=${${name}_what}" --output=${staging}/${name}.1 $<TARGET_FILE:${program}>
            COMMAND ${MERIX_GZIP} -9nf ${staging}/${name}.1
            DEPENDS ${program}
            COMMENT "Manual page of ${name} from its --help"
            VERBATIM)
        list(APPEND generated ${staging}/${name}.1.gz)
        install(FILES ${staging}/${name}.1.gz DESTINATION usr/share/man/man1)
    else()
        message(STATUS "Packaging: help2man not found; the package goes without manual pages")
    endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/z4-merix.desktop DESTINATION usr/share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/z4-merix.metainfo.xml DESTINATION usr/share/metainfo
    RENAME ${MERIX_PACKAGE_METAINFO_ID}.metainfo.xml)

# The icon: the SVG, and PNGs at the usual sizes rendered from it.
find_program(MERIX_RSVG_CONVERT rsvg-convert)
if(EXISTS ${MERIX_PACKAGE_ICON})
    install(FILES ${MERIX_PACKAGE_ICON} DESTINATION usr/share/icons/hicolor/scalable/apps
        RENAME z4-merix.svg)
    if(MERIX_RSVG_CONVERT)
        foreach(size ${MERIX_PACKAGE_ICON_SIZES})
            set(png ${staging}/icons/${size}x${size}/z4-merix.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/icons/${size}x${size}
                COMMAND ${MERIX_RSVG_CONVERT} --width=${size} --height=${size}
                    --output=${png} ${MERIX_PACKAGE_ICON}
                DEPENDS ${MERIX_PACKAGE_ICON}
                COMMENT "Icon ${size}x${size}"
                VERBATIM)
            list(APPEND generated ${png})
            install(FILES ${png} DESTINATION usr/share/icons/hicolor/${size}x${size}/apps)
        endforeach()
    else()
        message(STATUS "Packaging: rsvg-convert not found; the package goes without PNG icons")
    endif()
else()
    message(STATUS "Packaging: no icon at ${MERIX_PACKAGE_ICON}; the package goes without it")
endif()

# /usr/share/doc/z4-merix: the machine-readable copyright file and the changelog, whose newest
# entry must name this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^z4-merix \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: its first entry is not version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${staging}/changelog.gz
    COMMAND ${MERIX_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${staging}/changelog.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
    VERBATIM)
list(APPEND generated ${staging}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${staging}/changelog.gz
    DESTINATION ${MERIX_PACKAGE_DOC})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides
    DESTINATION usr/share/lintian/overrides RENAME z4-merix)

add_custom_target(merix_package_files ALL DEPENDS ${generated})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME z4-merix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Z4-MERIX")
set(CPACK_PACKAGE_CONTACT "Z4-MERIX maintainers <maintainers@z4-merix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configuration tool for the MERIX counter and pulse-output module of a PLC")
set(CPACK_PACKAGE_DESCRIPTION
    "Z4-MERIX assigns the input and output functions of the MERIX module, edits
its counter, pulse and PWM parameters, writes the configuration into the PLC,
reads it back and compares it. The package holds the desktop program, the
communication server ferrum with its PLC simulator, and the command line
merixcfg.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What dpkg-shlibdeps cannot see: Qt's X11 platform plugin and the CJK font the dialogs use.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
