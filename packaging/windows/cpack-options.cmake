# Read by cpack for each generator: the installer's name tells it apart from
# the ZIP archive of the same program.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
