# Build-time lines of our own in JUCE's plug-in wrappers, where a wrapper would crash the host or
# hand the plug-in a wrong value. JUCE's files are never changed: each wrapper source is copied
# into the build folder (plugin-wrappers/) with the lines below replaced, and its format is
# built from the copy. A wrapper that lacks a line a fix was written for stops the configure, so
# that a JUCE update cannot silently drop one.
#
# VST3: the state a host hands it, including the wrappings kept for hosts that knew a VST2
# version ("VstW", "CcnK", a "VST3" preset: JUCE 7 only, JUCE 8 reads these with bounds of its
# own) and JUCE's own trailing private data (JUCE 7 and 8), is read trusting the lengths written
# inside it: a few crafted bytes make it read far outside the state. Each of those reads is
# bounded.
#
# VST3 (JUCE 7 and 8): the host's timeline position is clamped to zero, so a count-in or pre-roll
# before the timeline's zero reads as zero and a take played there would be placed wrongly. The
# position is passed on as the host gives it.
#
# LV2 (JUCE 7 and 8): the saved state is decoded from JUCE's "length.base64" text trusting the
# length, so a state of a few bytes ("-1.AAAA") asks for all of memory and the host aborts. The
# length must be a plain count the text can hold.

function(_quillomat_bound text_var old new)
    string(FIND "${${text_var}}" "${old}" at)

    if(at EQUAL -1)
        message(FATAL_ERROR "A JUCE plug-in wrapper differs from the one our lines were written for; "
                            "missing:\n${old}")
    endif()

    string(REPLACE "${old}" "${new}" bounded "${${text_var}}")
    set(${text_var} "${bounded}" PARENT_SCOPE)
endfunction()

# The wrapper a client target builds: the file its source includes (JUCE 7), or that source itself
# (JUCE 8). Sets wrapper, wrapper_dir and the wrapper's text in the caller, or leaves wrapper empty.
function(_quillomat_read_wrapper client_target client_source included)
    set(wrapper "" PARENT_SCOPE)

    if(NOT TARGET ${client_target})
        return()
    endif()

    get_target_property(sources ${client_target} INTERFACE_SOURCES)
    list(FILTER sources INCLUDE REGEX "${client_source}$")
    list(LENGTH sources found)

    if(NOT found EQUAL 1)
        return()
    endif()

    get_filename_component(client_dir "${sources}" DIRECTORY)

    if(EXISTS "${client_dir}/${included}")
        set(path "${client_dir}/${included}")
    else()
        set(path "${sources}")
    endif()

    get_filename_component(dir "${path}" DIRECTORY)
    file(READ "${path}" contents)
    set(wrapper "${path}" PARENT_SCOPE)
    set(wrapper_dir "${dir}" PARENT_SCOPE)
    set(text "${contents}" PARENT_SCOPE)
endfunction()

# Builds client_target from text, a changed copy of its wrapper, instead of the wrapper itself.
function(_quillomat_build_from_copy client_target client_source text wrapper wrapper_dir)
    # The copy's own relative includes resolve from the wrapper's folder.
    get_filename_component(name "${wrapper}" NAME)
    set(copy_dir "${CMAKE_BINARY_DIR}/plugin-wrappers")
    file(WRITE "${copy_dir}/${name}.new" "${text}")
    configure_file("${copy_dir}/${name}.new" "${copy_dir}/${name}" COPYONLY)

    get_target_property(all_sources ${client_target} INTERFACE_SOURCES)
    list(TRANSFORM all_sources REPLACE ".*${client_source}$" "${copy_dir}/${name}")
    set_target_properties(${client_target} PROPERTIES INTERFACE_SOURCES "${all_sources}")
    target_include_directories(${client_target} INTERFACE "${wrapper_dir}")
    message(STATUS "Quillomat: ${client_target} built from ${copy_dir}/${name}")
endfunction()

function(_quillomat_fix_vst3_wrapper)
    _quillomat_read_wrapper(juce_audio_plugin_client_VST3 "juce_audio_plugin_client_VST3\\.cpp" "VST3/juce_VST3_Wrapper.cpp")

    if(NOT wrapper)
        return()
    endif()

    # The timeline position as the host gives it, also before zero (JUCE 7's line, then JUCE 8's).
    set(unclamped "info.setTimeInSamples (processContext.projectTimeSamples); // [Quillomat, at build time] not clamped to zero")
    set(clamped_7 "info.setTimeInSamples (jmax ((juce::int64) 0, processContext.projectTimeSamples));")
    set(clamped_8 "info.setTimeInSamples (jmax ((Steinberg::int64) 0, processContext.projectTimeSamples));")
    string(FIND "${text}" "${clamped_7}" at_7)

    if(at_7 EQUAL -1)
        _quillomat_bound(text "${clamped_8}" "${unclamped}")
    else()
        _quillomat_bound(text "${clamped_7}" "${unclamped}")
    endif()

    string(FIND "${text}" "bool loadVST2VstWBlock" has_unbounded_readers)

    if(NOT has_unbounded_readers EQUAL -1)
        _quillomat_bound_vst2_state_readers(text)
    endif()

    _quillomat_bound_private_state_reader(text)

    _quillomat_build_from_copy(juce_audio_plugin_client_VST3 "juce_audio_plugin_client_VST3\\.cpp" "${text}" "${wrapper}" "${wrapper_dir}")
endfunction()

function(_quillomat_bound_vst2_state_readers text_var)
    set(text "${${text_var}}")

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

    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(_quillomat_bound_private_state_reader text_var)
    set(text "${${text_var}}")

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

    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(_quillomat_fix_lv2_wrapper)
    _quillomat_read_wrapper(juce_audio_plugin_client_LV2 "juce_audio_plugin_client_LV2\\.cpp" "LV2/juce_LV2_Client.cpp")

    if(NOT wrapper)
        return()
    endif()

    _quillomat_bound(text [=[
        MemoryBlock block;
        block.fromBase64Encoding (text);
]=] [=[
        MemoryBlock block;

        // [Quillomat, at build time] The length before the dot is a plain count that the encoded
        // text can hold; JUCE would ask for whatever it says, a negative one as all of memory.
        const auto dot = text.indexOfChar ('.');
        const auto declared = text.substring (0, dot);

        if (dot <= 0 || dot > 10 || ! declared.containsOnly ("0123456789")
             || declared.getLargeIntValue() > (int64) (text.length() - dot - 1) * 3 / 4 + 3)
            return LV2_STATE_ERR_UNKNOWN;

        block.fromBase64Encoding (text);
]=])

    _quillomat_build_from_copy(juce_audio_plugin_client_LV2 "juce_audio_plugin_client_LV2\\.cpp" "${text}" "${wrapper}" "${wrapper_dir}")
endfunction()

function(quillomat_fix_plugin_wrappers)
    _quillomat_fix_vst3_wrapper()
    _quillomat_fix_lv2_wrapper()
endfunction()
