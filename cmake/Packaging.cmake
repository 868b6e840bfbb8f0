# Installation and packages. `cmake --install` lays out the program as a
# desktop application; `cpack` makes a Debian package on Linux and a ZIP
# archive on Windows.
include(GNUInstallDirs)

install(TARGETS orvanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(WIN32)
    # The archive carries the Qt and compiler runtimes beside the program.
    get_target_property(_orvanel_qmake Qt5::qmake IMPORTED_LOCATION)
    get_filename_component(_orvanel_qt_bin "${_orvanel_qmake}" DIRECTORY)
    find_program(ORVANEL_WINDEPLOYQT windeployqt HINTS "${_orvanel_qt_bin}")
    if(NOT ORVANEL_WINDEPLOYQT)
        message(FATAL_ERROR "windeployqt not found beside ${_orvanel_qmake}")
    endif()
    install(CODE "
        execute_process(COMMAND \"${ORVANEL_WINDEPLOYQT}\" --release --no-translations
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvanel.exe\"
                        RESULT_VARIABLE deployed)
        if(NOT deployed EQUAL 0)
            message(FATAL_ERROR \"windeployqt failed: \${deployed}\")
        endif()")
    include(InstallRequiredSystemLibraries)
else()
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvanel.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/orvanel.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 48 256)
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/orvanel-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME orvanel.png)
    endforeach()
endif()

set(CPACK_PACKAGE_NAME orvanel)
set(CPACK_PACKAGE_VENDOR "Vellaquin (Tormelind)")
set(CPACK_PACKAGE_CONTACT "Orvanel maintainers <maintainers@users.noreply.c-seed-ece79575.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CSV editor with a Chinese interface")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Orvanel opens a comma-separated file (UTF-8 or GBK) in a grid, edits\n"
    "cells in place, clones, adds and deletes rows and columns, copies a\n"
    "selection as tab-separated text and saves the table back as UTF-8.\n"
    "Its interface is in Chinese.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
