# Runs Ardour's VST3 scanner (a real DAW's) on the bundle and checks what it reports.
# Usage: cmake -DBUNDLE=path/Quillomat.vst3 -DHOME=dir -P ArdourScan.cmake

set(scanner /usr/lib/ardour7/ardour-vst3-scanner)
if(NOT EXISTS ${scanner})
    message(FATAL_ERROR "Ardour's VST3 scanner is not installed (Debian package ardour)")
endif()

get_filename_component(bundle "${BUNDLE}" REALPATH)
set(ENV{HOME} "${HOME}")
set(ENV{XDG_CACHE_HOME} "${HOME}/.cache")
set(ENV{XDG_CONFIG_HOME} "${HOME}/.config")
set(ENV{XDG_DATA_HOME} "${HOME}/.local/share")
set(ENV{LD_LIBRARY_PATH} /usr/lib/ardour7)

execute_process(COMMAND ${scanner} -f -v "${bundle}"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result TIMEOUT 60)
set(report "${out}${err}")
message("${report}")

if(NOT result EQUAL 0)
    message(FATAL_ERROR "the scanner failed: ${result}")
endif()

foreach(expected
        "name=\"Quillomat\""
        "vendor=\"Tervalen Audio\""
        "category=\"Fx\""
        "version=\"1.2.0\""
        "n_inputs=\"2\""
        "n_outputs=\"2\""
        "n_midi_inputs=\"0\""
        "n_midi_outputs=\"0\"")
    string(FIND "${report}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the scanner did not report ${expected}")
    endif()
endforeach()
message("Ardour's scanner sees Quillomat as expected")
