# Installation and packages. `cmake --install` lays out the program as a
# desktop application; `cpack` makes a Debian package on Linux, and a ZIP
# archive and an installer on Windows.
include(GNUInstallDirs)

# The Debian source package that a static library was built from, as
# "PACKAGE VERSION (PACKAGE_VERSION.dsc)", read from the .dsc that
# scripts/windows/build-qt and build-mimalloc keep in PREFIX/source/;
# FALLBACK where there is none.
function(orvanel_debian_source out prefix package fallback)
    set(dsc "")
    if(prefix)
        file(GLOB dsc "${prefix}/source/${package}_*.dsc")
    endif()
    if(dsc)
        file(STRINGS "${dsc}" version REGEX "^Version: ")
        string(REPLACE "Version: " "" version "${version}")
        set(${out} "${package} ${version} (${package}_${version}.dsc)" PARENT_SCOPE)
    else()
        set(${out} "${fallback}" PARENT_SCOPE)
    endif()
endfunction()

if(WIN32)
    # A Windows program keeps what it needs beside its .exe.
    install(TARGETS orvanel RUNTIME DESTINATION .)
    # A static Qt is linked into orvanel.exe, its platform plugin included,
    # and the mingw-w64 toolchain file links the compiler runtime statically,
    # so the program then needs nothing beside it. A shared Qt (Qt's own
    # MinGW and MSVC kits) is copied beside it by windeployqt, together with
    # the MinGW runtime.
    get_target_property(_orvanel_qt_type Qt5::Core TYPE)
    if(_orvanel_qt_type STREQUAL "SHARED_LIBRARY")
        get_target_property(_orvanel_qmake Qt5::qmake IMPORTED_LOCATION)
        get_filename_component(_orvanel_qt_bin "${_orvanel_qmake}" DIRECTORY)
        find_program(ORVANEL_WINDEPLOYQT windeployqt HINTS "${_orvanel_qt_bin}")
        if(NOT ORVANEL_WINDEPLOYQT)
            message(FATAL_ERROR "windeployqt not found beside ${_orvanel_qmake}")
        endif()
        install(CODE "
            execute_process(COMMAND \"${ORVANEL_WINDEPLOYQT}\" --release --no-translations
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/orvanel.exe\"
                            RESULT_VARIABLE deployed)
            if(NOT deployed EQUAL 0)
                message(FATAL_ERROR \"windeployqt failed: \${deployed}\")
            endif()")
    endif()
    if(MSVC)
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION .)
        include(InstallRequiredSystemLibraries)
    endif()

    # Whoever passes the program on passes these on with it: the license,
    # the notices of Qt (LGPL) and of what is linked with it, and a read-me
    # that says where the source of both is and how to relink. The notices
    # name the Debian source packages that the static Qt and mimalloc were
    # built from, which scripts/windows/build-qt and build-mimalloc keep
    # beside them.
    get_target_property(_orvanel_qtcore Qt5::Core LOCATION)
    get_filename_component(_orvanel_qt_prefix "${_orvanel_qtcore}" DIRECTORY)
    get_filename_component(_orvanel_qt_prefix "${_orvanel_qt_prefix}" DIRECTORY)
    orvanel_debian_source(QT_DEBIAN_SOURCE "${_orvanel_qt_prefix}" qtbase-opensource-src
        "of the Qt that this build used (not recorded: it was not built by scripts/windows/build-qt)")
    orvanel_debian_source(MIMALLOC_DEBIAN_SOURCE "${ORVANEL_MIMALLOC_PREFIX}" mimalloc
        "of the mimalloc that this build used (not recorded: it was not built by scripts/windows/build-mimalloc)")
    set(ORVANEL_VERSION ${PROJECT_VERSION})
    set(_orvanel_docs ${PROJECT_BINARY_DIR}/packaging)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${_orvanel_docs}/LICENSE.txt COPYONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.txt ${_orvanel_docs}/THIRD-PARTY-NOTICES.txt @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${_orvanel_docs}/README.txt @ONLY)
    install(FILES ${_orvanel_docs}/LICENSE.txt ${_orvanel_docs}/THIRD-PARTY-NOTICES.txt ${_orvanel_docs}/README.txt
            DESTINATION .)
    # The installer's license page.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE _orvanel_license)
    file(WRITE ${_orvanel_docs}/license-page.txt "${_orvanel_license}\n"
        "orvanel.exe contains Qt ${Qt5Core_VERSION}, which is licensed under the GNU Lesser General "
        "Public License v3, and further third-party code; THIRD-PARTY-NOTICES.txt, installed beside "
        "the program, gives their licenses and says where their source is.\n")
else()
    install(TARGETS orvanel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The desktop entry is named after the AppStream component that
    # describes the program to software centres.
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.orvanel.Orvanel.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.orvanel.Orvanel.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/orvanel.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 48 256)
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/orvanel-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME orvanel.png)
    endforeach()

    # The manual page and the Debian changelog go in compressed as Debian
    # wants them: at the highest level and without a time stamp or name.
    find_program(ORVANEL_GZIP gzip REQUIRED)
    set(_orvanel_gzipped)
    foreach(source orvanel.1 debian/changelog)
        get_filename_component(name ${source} NAME)
        set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
            COMMAND ${ORVANEL_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/${source} > ${output}
            DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${source}
            VERBATIM)
        list(APPEND _orvanel_gzipped ${output})
    endforeach()
    add_custom_target(orvanel_compressed_docs ALL DEPENDS ${_orvanel_gzipped})
    install(FILES ${PROJECT_BINARY_DIR}/packaging/orvanel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    set(_orvanel_docdir ${CMAKE_INSTALL_DATADIR}/doc/orvanel)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${_orvanel_docdir})
    install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${_orvanel_docdir}
            RENAME changelog.Debian.gz)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvanel)
endif()

set(CPACK_PACKAGE_NAME orvanel)
set(CPACK_PACKAGE_CONTACT "Orvanel maintainers <maintainers@users.noreply.c-seed-ece79575.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CSV editor with a Chinese interface")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Orvanel opens a comma-separated file (UTF-8 or GBK) in a grid, edits\n"
    "cells in place, clones, adds and deletes rows and columns, copies a\n"
    "selection as tab-separated text and saves the table back as UTF-8.\n"
    "Its interface is in Chinese.")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP NSIS)
    set(CPACK_PACKAGE_FILE_NAME orvanel-${PROJECT_VERSION}-win64)
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/windows/cpack-options.cmake)
    set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StagedProgram.cmake
                                ${PROJECT_SOURCE_DIR}/cmake/StagedFileTimes.cmake
                                ${PROJECT_SOURCE_DIR}/cmake/NsisFileOrder.cmake)
    set(CPACK_ORVANEL_PE_ALIGN ${PROJECT_SOURCE_DIR}/tools/pe_align.py)
    set(CPACK_ORVANEL_SIGN_TOOL "${ORVANEL_SIGN_TOOL}")
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ZipEntryOrder.cmake)
    set(CPACK_ORVANEL_NORMALIZE_ZIP ${PROJECT_SOURCE_DIR}/tools/normalize_zip.py)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Orvanel)
    set(CPACK_PACKAGE_EXECUTABLES orvanel "${ORVANEL_PRODUCT_NAME}")

    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_PACKAGE_NAME "${ORVANEL_PRODUCT_NAME}")
    set(CPACK_NSIS_DISPLAY_NAME "${ORVANEL_PRODUCT_NAME}")
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/orvanel.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/packaging/icons/orvanel.ico)
    set(CPACK_NSIS_INSTALLED_ICON_NAME orvanel.exe)
    set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/packaging/license-page.txt)
    # A 64-bit installer: makensis builds a 32-bit one by default, which
    # 64-bit wine cannot run and which would see the 32-bit views of Program
    # Files and the registry. (CPack splits CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS
    # at blanks, so -X"Target amd64-unicode" does not get through.)
    set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!define ORVANEL_INSTALL_DIRECTORY \"${CPACK_PACKAGE_INSTALL_DIRECTORY}\"\n!include \"${PROJECT_SOURCE_DIR}/packaging/windows/orvanel.nsh\"")
    # A signed release (scripts/release) signs the uninstaller before it goes
    # into the installer, and the installer once it is made.
    if(ORVANEL_SIGN_TOOL)
        string(APPEND CPACK_NSIS_DEFINES "\n!uninstfinalize '\"${ORVANEL_SIGN_TOOL}\" \"%1\"'"
                                         "\n!finalize '\"${ORVANEL_SIGN_TOOL}\" \"%1\"'")
    endif()
    # CPack's own entry would start the program in its install folder.
    set(CPACK_NSIS_CREATE_ICONS "!insertmacro ORVANEL_CREATE_SHORTCUT \"$SMPROGRAMS\\$STARTMENU_FOLDER\\${ORVANEL_PRODUCT_NAME}.lnk\" \"$INSTDIR\\orvanel.exe\"")
    set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "Call OrvanelChooseScope\nSetOutPath \"$INSTDIR\"")
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
        "!insertmacro ORVANEL_FIND_INSTALL_SCOPE \"${CPACK_PACKAGE_VENDOR}\" \"${CPACK_PACKAGE_INSTALL_DIRECTORY}\"")
    # The last hook of CPack's uninstaller, after its registry keys are gone.
    set(CPACK_NSIS_DELETE_ICONS_EXTRA "!insertmacro ORVANEL_REMOVE_VENDOR_KEY \"${CPACK_PACKAGE_VENDOR}\"")
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebInstalledSize.cmake)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first Debian revision of each version; packaging/debian/changelog names it.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The grid reads the toolkit's private table model (src/grid/itemtable.cpp),
# which holds only for the Qt it was built against: Debian's packages of
# such programs depend on that Qt's ABI package, which libqt5core5a
# provides. The libraries' own dependencies are appended to it.
string(REPLACE "." "-" _orvanel_qt_abi "qtbase-abi-${Qt5Core_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_orvanel_qt_abi}")

include(CPack)
