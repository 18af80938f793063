# The framework's VST3 wrapper (JUCE 7.0.5) trusts the size stored before the private-data marker at
# the end of a component state, and hands the private data to a value-tree reader that trusts every
# count inside it: a damaged project makes it read outside the block and crash the host, or loop for
# seconds on the host's restore thread. The patch checks both before any of the state is applied.
# The fix is a patch of our own, applied to a copy of the wrapper in the build tree (the system's JUCE
# stays untouched); the VST3 target then compiles the copy instead of the original.
# A second patch, applied after it, hands on every point of the MIDI controller queues in their order,
# so a parameter-number burst that arrives within one block survives.
# Include after find_package(JUCE).

set(celvaneWrapperPatch ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-private-data-bounds.patch)
set(celvaneWrapperCopy ${CMAKE_BINARY_DIR}/juce-patched)
set(celvaneControllerPointsPatch ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-midi-controller-points.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${celvaneWrapperPatch} ${celvaneControllerPointsPatch})

get_target_property(celvaneModulesPath juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(celvaneWrapperModule ${celvaneModulesPath}/juce_audio_plugin_client)

# The copy is made again only when the patch, this file or the framework changes, so reconfiguring
# does not rebuild the wrapper.
file(SHA256 ${celvaneWrapperPatch} celvanePatchHash)
file(SHA256 ${celvaneControllerPointsPatch} celvanePointsPatchHash)
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} celvaneRecipeHash)
file(SHA256 ${celvaneWrapperModule}/VST3/juce_VST3_Wrapper.cpp celvaneWrapperHash)
set(celvaneStamp "${celvaneWrapperModule} ${celvaneWrapperHash} ${celvanePatchHash} ${celvanePointsPatchHash} ${celvaneRecipeHash}")
set(celvaneStampFile ${celvaneWrapperCopy}/stamp)
set(celvaneOldStamp "")
if(EXISTS ${celvaneStampFile})
    file(READ ${celvaneStampFile} celvaneOldStamp)
endif()

if(NOT celvaneOldStamp STREQUAL celvaneStamp)
    find_program(CELVANE_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE ${celvaneWrapperCopy})
    # The wrapper's own two files are copied; the headers it shares with the rest of the module are
    # linked, so each stays one file to the compilers' include-once checks (clang tells files apart by
    # identity, and the module header includes them from the original folder too).
    file(COPY ${celvaneWrapperModule}/juce_audio_plugin_client_VST3.cpp DESTINATION ${celvaneWrapperCopy})
    file(COPY ${celvaneWrapperModule}/VST3/juce_VST3_Wrapper.cpp DESTINATION ${celvaneWrapperCopy}/VST3)
    file(CREATE_LINK ${celvaneWrapperModule}/utility ${celvaneWrapperCopy}/utility SYMBOLIC)
    foreach(celvanePatch IN ITEMS ${celvaneWrapperPatch} ${celvaneControllerPointsPatch})
        execute_process(
            COMMAND ${CELVANE_PATCH_PROGRAM} -p1 --forward --batch --silent -i ${celvanePatch}
            WORKING_DIRECTORY ${celvaneWrapperCopy}
            RESULT_VARIABLE celvanePatchResult)
        if(NOT celvanePatchResult EQUAL 0)
            file(REMOVE_RECURSE ${celvaneWrapperCopy})
            message(FATAL_ERROR "The VST3 wrapper patch ${celvanePatch} does not apply to ${celvaneWrapperModule}: "
                                "this framework is not the JUCE 7.0.5 the patch was made for.")
        endif()
    endforeach()
    file(WRITE ${celvaneStampFile} "${celvaneStamp}")
endif()

# The wrapper target is an interface library whose sources every plug-in's VST3 target compiles;
# pointing its VST3 source into the copy makes juce_add_plugin build the patched wrapper.
get_target_property(celvaneWrapperSources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
string(REPLACE "${celvaneWrapperModule}/juce_audio_plugin_client_VST3.cpp"
    "${celvaneWrapperCopy}/juce_audio_plugin_client_VST3.cpp" celvaneWrapperSources "${celvaneWrapperSources}")
if(NOT celvaneWrapperSources MATCHES "juce-patched/juce_audio_plugin_client_VST3.cpp")
    message(FATAL_ERROR "The VST3 wrapper's source was not found in juce_audio_plugin_client_VST3.")
endif()
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${celvaneWrapperSources})
