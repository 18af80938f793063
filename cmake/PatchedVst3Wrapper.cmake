# The framework's VST3 wrapper (JUCE 7.0.5) trusts the size stored before the private-data marker at
# the end of a component state: a damaged project makes it read outside the block and crash the host.
# The fix is a patch of our own, applied to a copy of the wrapper's module in the build tree (the
# system's JUCE stays untouched); the VST3 target then compiles the copy instead of the original.
# Include after find_package(JUCE).

set(celvaneWrapperPatch ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-private-data-bounds.patch)
set(celvaneWrapperCopy ${CMAKE_BINARY_DIR}/juce-patched)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${celvaneWrapperPatch})

get_target_property(celvaneModulesPath juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(celvaneWrapperModule ${celvaneModulesPath}/juce_audio_plugin_client)

# The copy is made again only when the patch or the framework changes, so reconfiguring does not
# rebuild the wrapper.
file(SHA256 ${celvaneWrapperPatch} celvanePatchHash)
file(SHA256 ${celvaneWrapperModule}/VST3/juce_VST3_Wrapper.cpp celvaneWrapperHash)
set(celvaneStamp "${celvaneWrapperModule} ${celvaneWrapperHash} ${celvanePatchHash}")
set(celvaneStampFile ${celvaneWrapperCopy}/stamp)
set(celvaneOldStamp "")
if(EXISTS ${celvaneStampFile})
    file(READ ${celvaneStampFile} celvaneOldStamp)
endif()

if(NOT celvaneOldStamp STREQUAL celvaneStamp)
    find_program(CELVANE_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE ${celvaneWrapperCopy})
    file(COPY ${celvaneWrapperModule} DESTINATION ${celvaneWrapperCopy})
    execute_process(
        COMMAND ${CELVANE_PATCH_PROGRAM} -p1 --forward --batch --silent -i ${celvaneWrapperPatch}
        WORKING_DIRECTORY ${celvaneWrapperCopy}/juce_audio_plugin_client
        RESULT_VARIABLE celvanePatchResult)
    if(NOT celvanePatchResult EQUAL 0)
        file(REMOVE_RECURSE ${celvaneWrapperCopy})
        message(FATAL_ERROR "The VST3 wrapper patch does not apply to ${celvaneWrapperModule}: "
                            "this framework is not the JUCE 7.0.5 the patch was made for.")
    endif()
    file(WRITE ${celvaneStampFile} "${celvaneStamp}")
endif()

# The wrapper target is an interface library whose sources every plug-in's VST3 target compiles;
# pointing them into the copy makes juce_add_plugin build the patched wrapper.
get_target_property(celvaneWrapperSources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
string(REPLACE "${celvaneWrapperModule}/" "${celvaneWrapperCopy}/juce_audio_plugin_client/"
    celvaneWrapperSources "${celvaneWrapperSources}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES ${celvaneWrapperSources})
