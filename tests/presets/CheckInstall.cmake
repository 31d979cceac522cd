# Installs the factory-preset component into a staging folder (DESTDIR) and checks that every
# product's presets arrive, byte for byte, in <common data>/<company>/<product>/Factory Presets.
#   cmake -DBUILD=<build> -DSTAGE=<folder> -DCOMMON=<common data> -DCOMPANY=<name>
#         -DENTRIES=<product>=<presets folder>;... -P CheckInstall.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}"
                        "${CMAKE_COMMAND}" --install "${BUILD}" --component factory_presets
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the install step failed: ${result}")
endif()

if(NOT ENTRIES)
    message(FATAL_ERROR "no product ships factory presets")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/NembraEntries.cmake")
foreach(entry IN LISTS ENTRIES)
    nembra_split_entry("${entry}" product source)
    file(GLOB shipped "${source}/*.xml")
    set(installed_folder "${STAGE}${COMMON}/${COMPANY}/${product}/Factory Presets")
    if(NOT EXISTS "${installed_folder}/New Sound.xml")
        message(FATAL_ERROR "${product}: no New Sound.xml in ${installed_folder}")
    endif()
    foreach(file IN LISTS shipped)
        get_filename_component(name "${file}" NAME)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${file}" "${installed_folder}/${name}"
                        RESULT_VARIABLE differs)
        if(differs)
            message(FATAL_ERROR "${product}: ${name} is not installed as shipped")
        endif()
    endforeach()
    list(LENGTH shipped count)
    message(STATUS "${product}: ${count} presets in ${installed_folder}")
endforeach()
file(REMOVE_RECURSE "${STAGE}")
