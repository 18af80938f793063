# The framework's LV2 client (JUCE 7.0.5) writes the bundle's Turtle files itself. It gives each menu
# parameter the normalised positions 0, 1/11, 2/11 ... as its scale points while declaring the
# parameter's own range (Tonic 0..11), so a host menu built from them picks the wrong choice; and a
# few statements break the LV2 vocabulary. The fix is a patch of our own, applied to a copy of the
# client in the build tree (the system's JUCE stays untouched); the LV2 target then compiles the copy.
# Include after find_package(JUCE).

set(celvaneLv2Patch ${CMAKE_CURRENT_LIST_DIR}/juce-lv2-turtle.patch)
set(celvaneLv2Copy ${CMAKE_BINARY_DIR}/juce-patched-lv2)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${celvaneLv2Patch})

get_target_property(celvaneLv2ModulesPath juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(celvaneLv2Module ${celvaneLv2ModulesPath}/juce_audio_plugin_client)

# The copy is made again only when the patch, this file or the framework changes, so reconfiguring
# does not rebuild the client.
file(SHA256 ${celvaneLv2Patch} celvaneLv2PatchHash)
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} celvaneLv2RecipeHash)
file(SHA256 ${celvaneLv2Module}/LV2/juce_LV2_Client.cpp celvaneLv2ClientHash)
set(celvaneLv2Stamp "${celvaneLv2Module} ${celvaneLv2ClientHash} ${celvaneLv2PatchHash} ${celvaneLv2RecipeHash}")
set(celvaneLv2StampFile ${celvaneLv2Copy}/stamp)
set(celvaneLv2OldStamp "")
if(EXISTS ${celvaneLv2StampFile})
    file(READ ${celvaneLv2StampFile} celvaneLv2OldStamp)
endif()

if(NOT celvaneLv2OldStamp STREQUAL celvaneLv2Stamp)
    find_program(CELVANE_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE ${celvaneLv2Copy})
    # Only the client's own two files are copied; everything else it includes comes from the module
    # path by name, so each header stays one file to the compilers' include-once checks.
    file(COPY ${celvaneLv2Module}/juce_audio_plugin_client_LV2.cpp DESTINATION ${celvaneLv2Copy})
    file(COPY ${celvaneLv2Module}/LV2/juce_LV2_Client.cpp DESTINATION ${celvaneLv2Copy}/LV2)
    execute_process(
        COMMAND ${CELVANE_PATCH_PROGRAM} -p1 --forward --batch --silent -i ${celvaneLv2Patch}
        WORKING_DIRECTORY ${celvaneLv2Copy}
        RESULT_VARIABLE celvaneLv2PatchResult)
    if(NOT celvaneLv2PatchResult EQUAL 0)
        file(REMOVE_RECURSE ${celvaneLv2Copy})
        message(FATAL_ERROR "The LV2 client patch does not apply to ${celvaneLv2Module}: "
                            "this framework is not the JUCE 7.0.5 the patch was made for.")
    endif()
    file(WRITE ${celvaneLv2StampFile} "${celvaneLv2Stamp}")
endif()

# The client target is an interface library whose sources every plug-in's LV2 target compiles;
# pointing its source into the copy makes juce_add_plugin build the patched client.
get_target_property(celvaneLv2Sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
string(REPLACE "${celvaneLv2Module}/juce_audio_plugin_client_LV2.cpp"
    "${celvaneLv2Copy}/juce_audio_plugin_client_LV2.cpp" celvaneLv2Sources "${celvaneLv2Sources}")
if(NOT celvaneLv2Sources MATCHES "juce-patched-lv2/juce_audio_plugin_client_LV2.cpp")
    message(FATAL_ERROR "The LV2 client's source was not found in juce_audio_plugin_client_LV2.")
endif()
set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES ${celvaneLv2Sources})
