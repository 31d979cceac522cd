# The processor side stands on no GUI of ours: neither the headers and sources of framework_processor
# and of the processor's half of the presets, nor anything they include of ours, include a control,
# the preset menu, the editor or the embedded art; and framework_processor links none of them.
# JUCE's own processor module brings its editor base along; that is JUCE's, not ours.
#
#   cmake -DROOT=<repository> -DLINKS=<file listing framework_processor's link closure> -P <this file>

cmake_minimum_required(VERSION 3.22)

set(starts)
foreach(pattern framework/processor/*.h framework/processor/*.cpp
                framework/presets/ProductFolders.* framework/presets/StateFile.* framework/presets/StateText.h
                framework/presets/PresetFolder.* framework/presets/PresetManager.*)
    file(GLOB found RELATIVE "${ROOT}" "${ROOT}/${pattern}")
    list(APPEND starts ${found})
endforeach()

set(forbiddenFiles "^framework/(controls|editor)/" "^framework/presets/PresetMenu\\." "^products/" "^assets/")
set(forbiddenSystem "juce_gui_basics" "juce_gui_extra" "NembraAssets" "BinaryData")

set(failures "")
set(seen "")
set(queue ${starts})
while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
        continue()
    endif()
    list(APPEND seen "${current}")
    if(NOT EXISTS "${ROOT}/${current}")
        string(APPEND failures "  ${current}: included, but no such file\n")
        continue()
    endif()
    file(STRINGS "${ROOT}/${current}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(included "${CMAKE_MATCH_1}")
            foreach(pattern IN LISTS forbiddenFiles)
                if(included MATCHES "${pattern}")
                    string(APPEND failures "  ${current} includes ${included}\n")
                endif()
            endforeach()
            if(included MATCHES "^(framework|products|tests)/")
                list(APPEND queue "${included}")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            set(included "${CMAKE_MATCH_1}")
            foreach(pattern IN LISTS forbiddenSystem)
                if(included MATCHES "${pattern}")
                    string(APPEND failures "  ${current} includes <${included}>\n")
                endif()
            endforeach()
        endif()
    endforeach()
endwhile()

file(READ "${LINKS}" links)
string(STRIP "${links}" links)
foreach(target framework_controls framework_preset_menu framework_editor nembra_assets)
    if(target IN_LIST links)
        string(APPEND failures "  framework_processor links ${target} (through: ${links})\n")
    endif()
endforeach()

list(LENGTH seen count)
if(failures)
    message(FATAL_ERROR "The processor side reaches the GUI of ours:\n${failures}")
endif()
message(STATUS "${count} files of the processor side and their includes checked; links: ${links}")
