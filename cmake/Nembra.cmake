# Build helpers shared by every folder of the project.
include("${CMAKE_CURRENT_LIST_DIR}/NembraEntries.cmake")

set(NEMBRA_PRODUCTS delay crusher spindra chorus compressor)
set(NEMBRA_COMPANY "Velquor")
set(NEMBRA_COMPANY_WEBSITE "https://velquor.example")
set(NEMBRA_COMPANY_EMAIL "support@velquor.example")
set(NEMBRA_ARTEFACTS_DIR "${CMAKE_BINARY_DIR}/artefacts")
# Where the platform keeps data shared by all users (JUCE's common application data folder): the
# factory presets are installed into <it>/<company>/<product>/Factory Presets.
if(WIN32)
    file(TO_CMAKE_PATH "$ENV{ProgramData}" _nembra_common_data)
elseif(APPLE)
    set(_nembra_common_data "/Library")
else()
    set(_nembra_common_data "/opt")
endif()
set(NEMBRA_COMMON_DATA_DIR "${_nembra_common_data}" CACHE PATH "The platform's folder for data shared by all users")
file(MAKE_DIRECTORY "${NEMBRA_ARTEFACTS_DIR}")

# Warnings for our own code only; JUCE and the SDKs come in as system headers.
add_library(nembra_warnings INTERFACE)
target_compile_options(nembra_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<BOOL:${NEMBRA_WERROR}>:-Werror>)

# LLVM's linker where it is installed: it links our executables in about a third of GNU ld's time,
# the sanitizer builds' most of all. GCC and clang both take it.
find_program(NEMBRA_LLD NAMES ld.lld DOC "LLVM's linker, used when found")
if(NEMBRA_LLD)
    add_link_options(-fuse-ld=lld)
endif()

if(NEMBRA_SANITIZE)
    string(REPLACE ";" "," _nembra_sanitizers "${NEMBRA_SANITIZE}")
    add_compile_options(-fsanitize=${_nembra_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_nembra_sanitizers})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # JUCE links plug-ins with --no-undefined, and clang puts its sanitizer runtime only into
        # executables: every target, shared modules too, links the one shared runtime instead,
        # found through the rpath.
        list(GET NEMBRA_SANITIZE 0 _nembra_first_sanitizer)
        if(_nembra_first_sanitizer STREQUAL "address")
            set(_nembra_runtime_name libclang_rt.asan-x86_64.so)
        elseif(_nembra_first_sanitizer STREQUAL "thread")
            set(_nembra_runtime_name libclang_rt.tsan-x86_64.so)
        endif()
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_nembra_runtime_name}
                        OUTPUT_VARIABLE _nembra_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(_nembra_runtime_dir "${_nembra_runtime}" DIRECTORY)
        add_link_options(-shared-libsan "LINKER:-rpath,${_nembra_runtime_dir}")
        link_libraries("${_nembra_runtime}")
    endif()
    # For code that must know (tests that scale their work down under a sanitizer), whatever the compiler.
    add_compile_definitions(NEMBRA_SANITIZED=1)
endif()

# nembra_link_closure(<target> <out variable>)
# Every target <target> links, directly or through others, itself first. Call it once all targets
# exist (a deferred call at the end of the top-level configuration).
function(nembra_link_closure target out)
    set(seen "")
    set(queue ${target})
    while(queue)
        list(POP_FRONT queue current)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
        if(current IN_LIST seen OR NOT TARGET "${current}")
            continue()
        endif()
        list(APPEND seen "${current}")
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(libraries "${current}" ${property})
            if(libraries)
                list(APPEND queue ${libraries})
            endif()
        endforeach()
    endwhile()
    set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# nembra_juce_users(<out variable>)
# Every target of ours that compiles against JUCE: the executables and libraries whose link closure
# has nembra_juce, less JUCE's own (nembra_juce and its header, the plug-ins' shared code and
# format wrappers, whose sources JUCE's plug-in macros reach). Call it once all targets exist.
function(nembra_juce_users out)
    set(users "")
    set(directories "${PROJECT_SOURCE_DIR}")
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
        get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            get_target_property(plugin ${target} JUCE_IS_PLUGIN)
            get_target_property(kind ${target} JUCE_TARGET_KIND_STRING)
            if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
               OR target MATCHES "^nembra_juce(_pch)?$" OR plugin OR kind)
                continue()
            endif()
            nembra_link_closure(${target} links)
            if(nembra_juce IN_LIST links)
                list(APPEND users ${target})
            endif()
        endforeach()
    endwhile()
    set(${out} "${users}" PARENT_SCOPE)
endfunction()

# nembra_use_juce_pch()
# JUCE's headers take most of the time of each of our translation units, so every target of ours
# that links JUCE compiles with the one precompiled header nembra_juce_pch makes (JUCE's audio
# processors module and everything it includes), built once per build tree. Called once, at the
# end of the top-level configuration, when every target exists.
#
# A precompiled header is used only with the flags it was made with, so:
#  - executables get -fPIC after CMake's -fPIE (position-independent code works in a PIE);
#  - the plug-ins' own targets keep their textual includes: JUCE's plug-in macros reach its
#    headers there, and the header was made without them;
#  - a target with a property NEMBRA_NO_JUCE_PCH set to true opts out (the fuzz target, whose
#    instrumentation differs).
# GCC's -Winvalid-pch (CMake adds it) and our -Werror make a header that does not fit fail the
# build rather than silently cost its time; clang refuses one outright.
function(nembra_use_juce_pch)
    if(NOT TARGET nembra_juce_pch) # NEMBRA_JUCE_PCH off
        return()
    endif()
    nembra_juce_users(targets)
    foreach(target IN LISTS targets)
        get_target_property(opted_out ${target} NEMBRA_NO_JUCE_PCH)
        if(opted_out)
            continue()
        endif()
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM nembra_juce_pch)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_compile_options(${target} PRIVATE -fPIC)
        endif()
    endforeach()
endfunction()

# nembra_unity_build()
# Every target of ours on JUCE compiles all its sources as one unity source (NEMBRA_UNITY_BUILD).
# Each source on its own pays for loading JUCE's precompiled header (GCC's is hundreds of MB, paged
# in again by every compiler), for parsing GoogleTest and for emitting the same inline JUCE and
# GoogleTest code again; a unity source pays once. JUCE's own targets keep their sources: its
# modules are unity sources already, and its plug-in wrappers' sources are not meant to share one.
# Called once, at the end of the top-level configuration, when every target exists.
function(nembra_unity_build)
    if(NOT NEMBRA_UNITY_BUILD)
        return()
    endif()
    nembra_juce_users(targets)
    foreach(target IN LISTS targets)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
        # GCC takes a source included into the unity source for a header, and a test's class
        # derived from a fixture in an anonymous namespace for a class every includer would
        # define again; each source is included once, so that cannot happen here.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endforeach()
endfunction()

# nembra_add_gtest(<target> SOURCES ... LIBS ... [ENV ...])
# One GoogleTest executable; every test in it becomes a CTest test. ENV is added to each test's
# environment (the CTest launcher also gives every test a private HOME, see tests/run_isolated.sh).
function(nembra_add_gtest target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main nembra_warnings nembra_root)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/run_isolated.sh")
    gtest_discover_tests(${target}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "NEMBRA_ARTEFACTS_DIR=${NEMBRA_ARTEFACTS_DIR}")
endfunction()

# Everything includes from the repository root: "framework/dsp/SvfStage.h", "products/delay/...".
add_library(nembra_root INTERFACE)
target_include_directories(nembra_root INTERFACE "${PROJECT_SOURCE_DIR}")
# The maker's name, for the settings and preset folders: the same text the plug-ins' factory carries.
target_compile_definitions(nembra_root INTERFACE NEMBRA_COMPANY_NAME="${NEMBRA_COMPANY}")

# nembra_add_product(<Target> NAME <product name> CODE <4 chars> VERSION <x.y.z> CATEGORIES ...
#                    AAX_ID <id> PROCESSOR_CLASS <class> SOURCES <sources> ART <pictures>)
# One product, called from its folder products/<product> (the folder's name is the product's):
#   <product>_art        the pictures in art/ (made by tools/art) as JUCE binary data:
#                            #include <DelayArt.h>      DelayArt::background_png, DelayArt::background_pngSize
#   <product>_processor  the product's processor and editor (SOURCES) as a static library on the
#                        framework, <product>_engine and the art. It gets <Target>Info.h, the one
#                        source of the name and version that the plug-in's factory also carries:
#                            #include <NembraDelayInfo.h>      NembraDelayInfo::name, NembraDelayInfo::version
#   <Target>             the plug-in: nothing but the entry point, which makes a PROCESSOR_CLASS
#                        (products/<product>/<PROCESSOR_CLASS>.h), linked with the product library and
#                        the shared JUCE library
#   <product>_processor_tests  with NEMBRA_TESTS: every tests/*.cpp in one executable, on the product
#                        library and the products' test support (framework/editor/tests), label
#                        <product>_processor
# Global properties NEMBRA_VST3_BUNDLES ("<name>=<bundle dir>" items) and NEMBRA_PLUGIN_TARGETS
# list every plug-in the build makes, for the host-level tests; NEMBRA_FACTORY_PRESETS
# ("<name>=<presets folder>") every product's shipped presets.
function(nembra_add_product target)
    cmake_parse_arguments(ARG "" "NAME;CODE;VERSION;AAX_ID;PROCESSOR_CLASS" "CATEGORIES;SOURCES;ART" ${ARGN})
    foreach(required NAME CODE VERSION AAX_ID PROCESSOR_CLASS SOURCES ART)
        if(NOT ARG_${required})
            message(FATAL_ERROR "nembra_add_product(${target}): ${required} is required")
        endif()
    endforeach()
    get_filename_component(product "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    set(library ${product}_processor)

    # The art: <Product>Art.h, namespace <Product>Art.
    string(SUBSTRING "${product}" 0 1 initial)
    string(TOUPPER "${initial}" initial)
    string(SUBSTRING "${product}" 1 -1 rest)
    set(art_name "${initial}${rest}Art")
    list(TRANSFORM ARG_ART PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/art/")
    juce_add_binary_data(${product}_art HEADER_NAME ${art_name}.h NAMESPACE ${art_name} SOURCES ${ARG_ART})
    set_target_properties(${product}_art PROPERTIES POSITION_INDEPENDENT_CODE ON)
    # Regenerate the data when a picture changes (JUCE's step only watches its list of inputs).
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_ART})

    add_library(${library} STATIC ${ARG_SOURCES})
    target_link_libraries(${library} PUBLIC framework_processor framework_editor ${product}_engine ${product}_art
                                            nembra_juce nembra_root
                                     PRIVATE nembra_warnings)

    set(info_folder "${CMAKE_CURRENT_BINARY_DIR}/product_info")
    file(CONFIGURE OUTPUT "${info_folder}/${target}Info.h" CONTENT
"#pragma once
// Written by nembra_add_product from the product's CMakeLists.txt: edit it there.
namespace ${target}Info
{
inline constexpr const char* name = \"${ARG_NAME}\";
inline constexpr const char* version = \"${ARG_VERSION}\";
}
" @ONLY)
    target_include_directories(${library} PUBLIC "${info_folder}")

    set(formats VST3)
    if(NEMBRA_AAX_SDK_PATH AND (APPLE OR WIN32))
        juce_set_aax_sdk_path("${NEMBRA_AAX_SDK_PATH}")
        list(APPEND formats AAX)
    elseif(NEMBRA_AAX_SDK_PATH)
        message(STATUS "${ARG_NAME}: AAX skipped: JUCE builds AAX only on Windows and macOS")
    else()
        message(STATUS "${ARG_NAME}: AAX skipped: no AAX SDK path given (NEMBRA_AAX_SDK_PATH)")
    endif()

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_NAME}"
        PLUGIN_NAME "${ARG_NAME}"
        DESCRIPTION "${ARG_NAME}"
        VERSION "${ARG_VERSION}"
        COMPANY_NAME "${NEMBRA_COMPANY}"
        COMPANY_WEBSITE "${NEMBRA_COMPANY_WEBSITE}"
        COMPANY_EMAIL "${NEMBRA_COMPANY_EMAIL}"
        BUNDLE_ID "com.${NEMBRA_COMPANY}.${target}"
        PLUGIN_MANUFACTURER_CODE Velq
        PLUGIN_CODE ${ARG_CODE}
        FORMATS ${formats}
        VST3_CATEGORIES ${ARG_CATEGORIES}
        AAX_IDENTIFIER "${ARG_AAX_ID}"
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        COPY_PLUGIN_AFTER_BUILD FALSE)

    set(PROCESSOR_CLASS "${ARG_PROCESSOR_CLASS}")
    set(PROCESSOR_HEADER "products/${product}/${ARG_PROCESSOR_CLASS}.h")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/PluginEntry.cpp.in" "${CMAKE_CURRENT_BINARY_DIR}/${target}Entry.cpp" @ONLY)
    target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/${target}Entry.cpp")
    target_link_libraries(${target} PRIVATE ${library} nembra_juce nembra_root)

    get_target_property(bundle ${target}_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    set_property(GLOBAL APPEND PROPERTY NEMBRA_VST3_BUNDLES "${ARG_NAME}=${bundle}")
    set_property(GLOBAL APPEND PROPERTY NEMBRA_PLUGIN_TARGETS ${target}_VST3)
    install(DIRECTORY "${bundle}" DESTINATION "$ENV{HOME}/.vst3" USE_SOURCE_PERMISSIONS)

    # The factory presets (products/<product>/presets/*.xml, written by tools/presets), where the
    # preset manager and the default preset look for them.
    set(presets_folder "${CMAKE_CURRENT_SOURCE_DIR}/presets")
    file(GLOB factory_presets CONFIGURE_DEPENDS "${presets_folder}/*.xml")
    if(factory_presets)
        install(FILES ${factory_presets}
                DESTINATION "${NEMBRA_COMMON_DATA_DIR}/${NEMBRA_COMPANY}/${ARG_NAME}/Factory Presets"
                COMPONENT factory_presets)
        set_property(GLOBAL APPEND PROPERTY NEMBRA_FACTORY_PRESETS "${ARG_NAME}=${presets_folder}")
    endif()

    if(NEMBRA_TESTS)
        file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
        if(tests)
            find_package(X11 REQUIRED) # for the test support's link, resolved here
            nembra_add_gtest(${library}_tests SOURCES ${tests} LIBS ${library} nembra_product_test_support
                             nembra_quiet_xlib LABELS ${library})
            # The shipped presets, which a test copies into its own factory folder.
            target_compile_definitions(${library}_tests PRIVATE NEMBRA_FACTORY_PRESETS_DIR="${presets_folder}")
        endif()
    endif()
endfunction()
