# Run by cpack on the staged files before it packs them, after it has
# stripped them. orvanel.exe is padded as Authenticode pads a file it signs
# (tools/pe_align.py), so that a signed program with its signature taken off
# is the unsigned one, byte for byte; and a signed release
# (scripts/release) signs it, with CPACK_ORVANEL_SIGN_TOOL.
file(GLOB_RECURSE _programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/orvanel.exe")
find_program(ORVANEL_PYTHON3 python3)
if(NOT ORVANEL_PYTHON3 AND NOT CPACK_ORVANEL_SIGN_TOOL)
    return() # a build with Qt's kits on Windows, which is not released
elseif(NOT ORVANEL_PYTHON3)
    message(FATAL_ERROR "python3 is needed to pad orvanel.exe before it is signed")
endif()
foreach(_program IN LISTS _programs)
    execute_process(COMMAND "${ORVANEL_PYTHON3}" "${CPACK_ORVANEL_PE_ALIGN}" "${_program}" COMMAND_ERROR_IS_FATAL ANY)
    if(CPACK_ORVANEL_SIGN_TOOL)
        execute_process(COMMAND "${CPACK_ORVANEL_SIGN_TOOL}" "${_program}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
