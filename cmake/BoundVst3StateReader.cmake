# JUCE 7's VST3 wrapper reads the state a host hands it (including the wrappings kept for hosts
# that knew a VST2 version: "VstW", "CcnK", a "VST3" preset, and JUCE's own trailing private
# data) trusting the lengths written inside it: a few crafted bytes make it read far outside
# the state and crash the host. JUCE 8 reads these with bounds of its own.
#
# This bounds each of those reads, changing nothing else: the wrapper source is copied into the
# build folder with the lines below replaced, and the VST3 plug-in is built from the copy. A
# wrapper that has none of these readers (JUCE 8) is used as it is; one that has only some of
# them stops the configure, so that a JUCE update cannot silently drop a bound.

function(_quillomat_bound text_var old new)
    string(FIND "${${text_var}}" "${old}" at)

    if(at EQUAL -1)
        message(FATAL_ERROR "The VST3 wrapper differs from the one these bounds were written for; "
                            "missing:\n${old}")
    endif()

    string(REPLACE "${old}" "${new}" bounded "${${text_var}}")
    set(${text_var} "${bounded}" PARENT_SCOPE)
endfunction()

function(quillomat_bound_vst3_state_reader)
    if(NOT TARGET juce_audio_plugin_client_VST3)
        return()
    endif()

    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FILTER sources INCLUDE REGEX "juce_audio_plugin_client_VST3\\.cpp$")
    list(LENGTH sources found)

    if(NOT found EQUAL 1)
        return()
    endif()

    get_filename_component(client_dir "${sources}" DIRECTORY)
    set(wrapper "${client_dir}/VST3/juce_VST3_Wrapper.cpp")

    if(NOT EXISTS "${wrapper}")
        return()
    endif()

    file(READ "${wrapper}" text)
    string(FIND "${text}" "bool loadVST2VstWBlock" has_unbounded_readers)

    if(has_unbounded_readers EQUAL -1)
        return()
    endif()

    # "VstW": its header, and the length of what follows it.
    _quillomat_bound(text [=[
    bool loadVST2VstWBlock (const char* data, int size)
    {
]=] [=[
    bool loadVST2VstWBlock (const char* data, int size)
    {
        // [Quillomat, at build time] The header, and the block it says follows, lie inside the data.
        if (size < 12 || (int64) htonl ((uint32) readUnaligned<int32> (data + 4)) + 8 > (int64) size)
            return false;

]=])

    # "CcnK": the bank's header, and a chunk size that is not negative.
    _quillomat_bound(text [=[
    bool loadVST2CcnKBlock (const char* data, int size)
    {
]=] [=[
    bool loadVST2CcnKBlock (const char* data, int size)
    {
        // [Quillomat, at build time] The bank's header lies inside the data; its chunk's size is not negative.
        if (size < (int) offsetof (Vst2::fxBank, content.data.chunk)
             || (int32) htonl ((uint32) readUnaligned<int32> (data + offsetof (Vst2::fxBank, content.data.size))) < 0)
            return false;

]=])

    # A "VST3" preset: its chunk list, and each chunk's offset and size.
    _quillomat_bound(text [=[
        auto chunkListOffset = (int) ByteOrder::littleEndianInt (data + 40);
]=] [=[
        auto chunkListOffset = (int) ByteOrder::littleEndianInt (data + 40);

        // [Quillomat, at build time] The chunk list's header lies inside the data.
        if (chunkListOffset < 0 || chunkListOffset > size - 8)
            return false;

]=])

    _quillomat_bound(text [=[
                if (static_cast<uint64> (chunkOffset + chunkSize) > static_cast<uint64> (size))
]=] [=[
                // [Quillomat, at build time] The sum cannot wrap around.
                if (chunkOffset > static_cast<uint64> (size) || chunkSize > static_cast<uint64> (size) - chunkOffset)
]=])

    # JUCE's private data at the end of the state: its length, and what it holds.
    _quillomat_bound(text [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
]=] [=[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // [Quillomat, at build time] The private data and its length lie inside the state.
                if (size < jucePrivDataIdentifierSize + 2 * sizeof (uint64)
                     || privateDataSize > size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
                    return;

]=])

    _quillomat_bound(text [=[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]=] [=[
                // [Quillomat, at build time] Only the one value JUCE writes here is read: a tree of
                // any other shape could nest, or ask for memory, without bound.
                for (const bool bypassed : { false, true })
                {
                    MemoryOutputStream written;
                    ValueTree (kJucePrivateDataIdentifier).setProperty ("Bypass", var (bypassed), nullptr).writeToStream (written);

                    if (written.getDataSize() == (size_t) sizeInBytes && std::memcmp (written.getData(), data, written.getDataSize()) == 0)
                        setBypassed (bypassed);
                }
]=])

    # The copy's own includes ("../utility/...") resolve from the wrapper's folder.
    set(bounded_dir "${CMAKE_BINARY_DIR}/bounded-vst3-wrapper")
    file(WRITE "${bounded_dir}/juce_VST3_Wrapper.cpp.new" "${text}")
    configure_file("${bounded_dir}/juce_VST3_Wrapper.cpp.new" "${bounded_dir}/juce_VST3_Wrapper.cpp" COPYONLY)

    get_target_property(all_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(TRANSFORM all_sources REPLACE ".*juce_audio_plugin_client_VST3\\.cpp$" "${bounded_dir}/juce_VST3_Wrapper.cpp")
    set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${all_sources}")
    target_include_directories(juce_audio_plugin_client_VST3 INTERFACE "${client_dir}/VST3")
    message(STATUS "Quillomat: VST3 wrapper built with bounded state reading (${bounded_dir})")
endfunction()
