# Run by cpack on the staged files before it packs them. With
# SOURCE_DATE_EPOCH set (as scripts/release sets it), every file and folder
# takes that time, so that archives which record times, such as the ZIP
# archive, are the same for every build of one commit.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
find_program(ORVANEL_TOUCH touch)
if(NOT ORVANEL_TOUCH)
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is set, but there is no touch to apply it")
endif()
file(GLOB_RECURSE _staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
if(_staged)
    execute_process(COMMAND ${ORVANEL_TOUCH} -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${_staged} "${CPACK_TEMPORARY_DIRECTORY}"
                    RESULT_VARIABLE _touched)
    if(NOT _touched EQUAL 0)
        message(FATAL_ERROR "could not set the times of the staged files")
    endif()
endif()
