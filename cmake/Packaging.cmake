# The Debian package, built by CPack: `scripts/package.sh` (or, after a build,
# `cpack --config build/default/CPackConfig.cmake -B build/default/packages`) writes
# build/default/packages/z4-merix_VERSION_ARCH.deb.
#
# Layout: the programs in /opt/z4-merix, side by side, because Z4-MERIX and merixcfg start
# ferrum from their own folder and Z4-MERIX reads its settings and language files from the
# folder Z4MERIX/ beside itself; /usr/bin links for the command line; a desktop entry whose Exec
# names the program in /opt; the icon in the hicolor theme.
if(NOT MERIX_BUILD_QT)
    return()
endif()

set(MERIX_PACKAGE_DIR opt/z4-merix)
# The settings and language files that ship beside the program (Z4MERIX.ini, Z4MERIX_L.en).
set(MERIX_PACKAGE_LANGUAGE_FOLDER ${CMAKE_SOURCE_DIR}/src/resources/Z4MERIX)
# The program's icon 128, installed as z4-merix.svg into the icon theme.
set(MERIX_PACKAGE_ICON ${CMAKE_SOURCE_DIR}/src/resources/images/icon_128.svg)

foreach(program Z4-MERIX ferrum ferrum-chooser merixcfg)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${MERIX_PACKAGE_DIR})
    endif()
endforeach()

# Z4MERIX/: the shipped settings and language files, and the user guide with its pictures, where
# the help command looks for it.
install(DIRECTORY DESTINATION ${MERIX_PACKAGE_DIR}/Z4MERIX)
if(IS_DIRECTORY ${MERIX_PACKAGE_LANGUAGE_FOLDER})
    install(DIRECTORY ${MERIX_PACKAGE_LANGUAGE_FOLDER}/ DESTINATION ${MERIX_PACKAGE_DIR}/Z4MERIX)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/user-guide.md)
    install(FILES ${CMAKE_SOURCE_DIR}/docs/user-guide.md DESTINATION ${MERIX_PACKAGE_DIR}/Z4MERIX)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION ${MERIX_PACKAGE_DIR}/Z4MERIX
        OPTIONAL FILES_MATCHING PATTERN "*.png")
endif()

# The command line finds the programs through links into /opt.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
foreach(link z4-merix:Z4-MERIX merixcfg:merixcfg)
    string(REPLACE ":" ";" link ${link})
    list(GET link 0 name)
    list(GET link 1 program)
    if(TARGET ${program})
        file(CREATE_LINK /${MERIX_PACKAGE_DIR}/${program} ${CMAKE_BINARY_DIR}/packaging/${name}
            SYMBOLIC)
        install(FILES ${CMAKE_BINARY_DIR}/packaging/${name} DESTINATION usr/bin)
    endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/packaging/z4-merix.desktop DESTINATION usr/share/applications)
if(EXISTS ${MERIX_PACKAGE_ICON})
    install(FILES ${MERIX_PACKAGE_ICON} DESTINATION usr/share/icons/hicolor/scalable/apps
        RENAME z4-merix.svg)
else()
    message(STATUS "Packaging: no icon at ${MERIX_PACKAGE_ICON}; the package goes without it")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME z4-merix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Z4-MERIX")
set(CPACK_PACKAGE_CONTACT "Z4-MERIX maintainers <maintainers@z4-merix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Configuration tool for the MERIX counter and pulse-output module of a PLC")
set(CPACK_PACKAGE_DESCRIPTION
    "Z4-MERIX assigns the input and output functions of the MERIX module, edits its counter, \
pulse and PWM parameters, writes the configuration into the PLC, reads it back and compares it. \
The package holds the desktop program, the communication server ferrum with its PLC simulator, \
and the command line merixcfg.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see: Qt's X11 platform plugin and the CJK font the dialogs use.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)
