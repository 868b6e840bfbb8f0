# Run by cpack on the staged files before it packs them. CPack's installer
# takes the staged folder with `File /r` and writes the uninstaller's list
# from its own walk of the folder: both in the order the file system returns
# the names, which differs between file systems (tmpfs, ext4) and so between
# machines, and the installer's bytes with it. Here both lists are written
# out in the order of the names instead.
if(NOT CPACK_GENERATOR STREQUAL "NSIS")
    return()
endif()
file(GLOB_RECURSE _staged_files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
     "${CPACK_TEMPORARY_DIRECTORY}/*")
file(GLOB_RECURSE _staged_entries LIST_DIRECTORIES true RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
     "${CPACK_TEMPORARY_DIRECTORY}/*")
set(_staged_folders ${_staged_entries})
if(_staged_files)
    list(REMOVE_ITEM _staged_folders ${_staged_files})
endif()
list(SORT _staged_files)
list(SORT _staged_folders)

set(_install "")
set(_delete "")
set(_folder ".")
foreach(_file IN LISTS _staged_files)
    get_filename_component(_file_folder "${_file}" DIRECTORY)
    if(_file_folder STREQUAL "")
        set(_file_folder ".")
    endif()
    string(REPLACE "/" "\\" _file "${_file}")
    if(NOT _file_folder STREQUAL _folder)
        set(_folder "${_file_folder}")
        string(REPLACE "/" "\\" _native_folder "${_folder}")
        string(APPEND _install "  SetOutPath \"$INSTDIR\\${_native_folder}\"\n")
    endif()
    string(APPEND _install "  File \"\${INST_DIR}\\${_file}\"\n")
    string(APPEND _delete "  Delete \"$INSTDIR\\${_file}\"\n")
endforeach()
if(NOT _folder STREQUAL ".")
    string(APPEND _install "  SetOutPath \"$INSTDIR\"\n")
endif()
# Folders go innermost first, so that each is empty when it is removed.
list(REVERSE _staged_folders)
set(_remove_folders "")
foreach(_staged_folder IN LISTS _staged_folders)
    string(REPLACE "/" "\\" _staged_folder "${_staged_folder}")
    string(APPEND _remove_folders "  RMDir \"$INSTDIR\\${_staged_folder}\"\n")
endforeach()
string(STRIP "${_install}" _install)
set(CPACK_NSIS_FULL_INSTALL "${_install}")
set(CPACK_NSIS_DELETE_FILES "${_delete}")
set(CPACK_NSIS_DELETE_DIRECTORIES "${_remove_folders}")
