# Build helpers shared by every folder of the project.

set(NEMBRA_PRODUCTS delay crusher spindra chorus compressor)
set(NEMBRA_COMPANY "Velquor")
set(NEMBRA_COMPANY_WEBSITE "https://velquor.example")
set(NEMBRA_COMPANY_EMAIL "support@velquor.example")
set(NEMBRA_ARTEFACTS_DIR "${CMAKE_BINARY_DIR}/artefacts")
file(MAKE_DIRECTORY "${NEMBRA_ARTEFACTS_DIR}")

# Warnings for our own code only; JUCE and the SDKs come in as system headers.
add_library(nembra_warnings INTERFACE)
target_compile_options(nembra_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<BOOL:${NEMBRA_WERROR}>:-Werror>)

if(NEMBRA_SANITIZE)
    string(REPLACE ";" "," _nembra_sanitizers "${NEMBRA_SANITIZE}")
    add_compile_options(-fsanitize=${_nembra_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_nembra_sanitizers})
endif()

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
