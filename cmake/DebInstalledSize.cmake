# Run by cpack once it has made the Debian package. CPack adds up the sizes
# that the disk it staged on gives its folders, so Installed-Size, and with
# it the package's bytes, would depend on the file system of the build
# folder. The field is set again as dpkg-gencontrol counts (each file's size
# in KiB, rounded up, and 1 KiB for each folder and link) and the package
# built again with dpkg-deb, which keeps the times at SOURCE_DATE_EPOCH.
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT _deb MATCHES "\\.deb$")
        continue()
    endif()
    set(_tree "${CPACK_TOPLEVEL_DIRECTORY}/installed-size")
    file(REMOVE_RECURSE "${_tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${_deb}" "${_tree}" RESULT_VARIABLE _failed)
    if(_failed)
        message(FATAL_ERROR "dpkg-deb could not unpack ${_deb}")
    endif()
    file(GLOB_RECURSE _entries LIST_DIRECTORIES true RELATIVE "${_tree}" "${_tree}/*")
    set(_kib 0)
    foreach(_entry IN LISTS _entries)
        if(_entry MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        if(IS_SYMLINK "${_tree}/${_entry}" OR IS_DIRECTORY "${_tree}/${_entry}")
            math(EXPR _kib "${_kib} + 1")
        else()
            file(SIZE "${_tree}/${_entry}" _bytes)
            math(EXPR _kib "${_kib} + (${_bytes} + 1023) / 1024")
        endif()
    endforeach()
    file(READ "${_tree}/DEBIAN/control" _control)
    string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${_kib}\n" _control "${_control}")
    file(WRITE "${_tree}/DEBIAN/control" "${_control}")
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${_tree}" "${_deb}"
                    OUTPUT_QUIET RESULT_VARIABLE _failed)
    if(_failed)
        message(FATAL_ERROR "dpkg-deb could not build ${_deb} again")
    endif()
    file(REMOVE_RECURSE "${_tree}")
endforeach()
