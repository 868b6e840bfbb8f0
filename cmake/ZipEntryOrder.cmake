# Run by cpack after it has made its packages. CPack's ZIP archive lists the
# staged files in the order the file system returns them, and records their
# owners; tools/normalize_zip.py rewrites it in the order of the names, with
# nothing of the machine that packed it, so that every machine gives the
# same bytes.
foreach(_package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT _package MATCHES "\\.zip$")
        continue()
    endif()
    find_program(ORVANEL_PYTHON3 python3 REQUIRED)
    execute_process(COMMAND "${ORVANEL_PYTHON3}" "${CPACK_ORVANEL_NORMALIZE_ZIP}" "${_package}"
                    RESULT_VARIABLE _normalized)
    if(NOT _normalized EQUAL 0)
        message(FATAL_ERROR "could not rewrite ${_package} in the order of its names")
    endif()
endforeach()
