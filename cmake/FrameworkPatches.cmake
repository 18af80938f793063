# Faults of the framework (JUCE 7.0.5) that the instrument meets are mended by patches of our own, each
# applied to a copy of the framework files it changes, made in the build tree; the system's JUCE stays
# untouched, and the target that compiled the original unity file compiles the copy instead. Entries
# of the module the copy does not hold are linked from the original, so each header stays one file to
# the compilers' include-once checks (clang tells files apart by identity). Configuring stops when a
# patch no longer applies, as it would to another framework version. Include after find_package(JUCE).

# celvane_patch_framework(NAME <what, for messages> TARGET <module target> MODULE <module folder>
#     COPY <folder in the build tree> SOURCE <the unity file the target compiles, relative>
#     [FILES <more files to copy, relative>] [LINK <entries to link, relative>]
#     [LINK_OTHERS <folders, relative: every entry in them not copied is linked>] PATCHES <patches>)
function(celvane_patch_framework)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TARGET;MODULE;COPY;SOURCE" "FILES;LINK;LINK_OTHERS;PATCHES")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_PATCHES})

    # The copy is made again only when a patch, the recipe or the framework changes, so reconfiguring
    # does not rebuild what it compiles.
    set(stamp "${ARGN}")
    foreach(file IN LISTS arg_PATCHES CMAKE_CURRENT_FUNCTION_LIST_FILE)
        file(SHA256 ${file} hash)
        string(APPEND stamp " ${hash}")
    endforeach()
    foreach(file IN ITEMS ${arg_SOURCE} ${arg_FILES})
        file(SHA256 ${arg_MODULE}/${file} hash)
        string(APPEND stamp " ${hash}")
    endforeach()
    set(oldStamp "")
    if(EXISTS ${arg_COPY}/stamp)
        file(READ ${arg_COPY}/stamp oldStamp)
    endif()

    if(NOT oldStamp STREQUAL stamp)
        find_program(CELVANE_PATCH_PROGRAM patch REQUIRED)
        file(REMOVE_RECURSE ${arg_COPY})
        foreach(file IN ITEMS ${arg_SOURCE} ${arg_FILES})
            get_filename_component(folder ${arg_COPY}/${file} DIRECTORY)
            file(COPY ${arg_MODULE}/${file} DESTINATION ${folder})
        endforeach()
        foreach(entry IN LISTS arg_LINK)
            file(CREATE_LINK ${arg_MODULE}/${entry} ${arg_COPY}/${entry} SYMBOLIC)
        endforeach()
        foreach(folder IN LISTS arg_LINK_OTHERS)
            file(GLOB entries RELATIVE ${arg_MODULE}/${folder} ${arg_MODULE}/${folder}/*)
            foreach(entry IN LISTS entries)
                if(NOT EXISTS ${arg_COPY}/${folder}/${entry})
                    file(CREATE_LINK ${arg_MODULE}/${folder}/${entry} ${arg_COPY}/${folder}/${entry} SYMBOLIC)
                endif()
            endforeach()
        endforeach()
        foreach(patch IN LISTS arg_PATCHES)
            execute_process(
                COMMAND ${CELVANE_PATCH_PROGRAM} -p1 --forward --batch --silent -i ${patch}
                WORKING_DIRECTORY ${arg_COPY}
                RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                file(REMOVE_RECURSE ${arg_COPY})
                message(FATAL_ERROR "The ${arg_NAME} patch ${patch} does not apply to ${arg_MODULE}: "
                                    "this framework is not the JUCE 7.0.5 the patch was made for.")
            endif()
        endforeach()
        file(WRITE ${arg_COPY}/stamp "${stamp}")
    endif()

    # Module targets are interface libraries whose sources the targets linking them compile.
    get_target_property(sources ${arg_TARGET} INTERFACE_SOURCES)
    string(REPLACE "${arg_MODULE}/${arg_SOURCE}" "${arg_COPY}/${arg_SOURCE}" sources "${sources}")
    string(FIND "${sources}" "${arg_COPY}/${arg_SOURCE}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "The ${arg_NAME}'s source ${arg_SOURCE} was not found in ${arg_TARGET}.")
    endif()
    set_property(TARGET ${arg_TARGET} PROPERTY INTERFACE_SOURCES ${sources})
endfunction()

get_target_property(celvaneModulesPath juce::juce_core INTERFACE_JUCE_MODULE_PATH)

# The VST3 wrapper trusts the size stored before the private-data marker at the end of a component
# state, and hands the private data to a value-tree reader that trusts every count inside it: a damaged
# project made it read outside the block and crash the host, or loop for seconds on the host's restore
# thread. The first patch checks both before any of the state is applied. The second hands on every
# point of the MIDI controller queues in their order, so a parameter-number burst within one block
# survives. The third makes the controller tell the host that its values changed after the host's
# setComponentState (or a state being set) has returned, through the message loop, instead of from
# inside that call: Ardour 7 holds its plug-in's process lock while it loads a preset, and its
# restartComponent waits on the same lock, so choosing a preset froze it for good. The wrapper's own
# two files are copied; the headers it shares with the rest of its module are linked (the module
# header includes them from the original folder too).
celvane_patch_framework(NAME "VST3 wrapper"
    TARGET juce_audio_plugin_client_VST3
    MODULE ${celvaneModulesPath}/juce_audio_plugin_client
    COPY ${CMAKE_BINARY_DIR}/juce-patched
    SOURCE juce_audio_plugin_client_VST3.cpp
    FILES VST3/juce_VST3_Wrapper.cpp
    LINK utility
    PATCHES ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-private-data-bounds.patch
            ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-midi-controller-points.patch
            ${CMAKE_CURRENT_LIST_DIR}/juce-vst3-deferred-restart.patch)

# The LV2 client writes the bundle's Turtle files itself. It gave each menu parameter the normalised
# positions 0, 1/11, 2/11 ... as its scale points while declaring the parameter's own range (Tonic
# 0..11), so a host menu built from them picked the wrong choice; and a few statements broke the LV2
# vocabulary. The second patch: hosts (JUCE's hosting, Ardour, jalv) learn an LV2 plug-in's parameters
# from the declared lv2:defaults and then only from the plug-in's own patch:Set messages, and the
# client sent those only for values that changed while the host listened. A new instance starts on
# factory sound 0, not on the defaults, and a restored state or preset leaves unsent whatever it did
# not change, so the host showed (and wrote back) other values than those playing. The client now
# sends every value in the first run, after every restore and when the host sends patch:Get, and
# sends back a value the parameter snapped. Everything else the client includes comes from the
# module path by name.
celvane_patch_framework(NAME "LV2 client"
    TARGET juce_audio_plugin_client_LV2
    MODULE ${celvaneModulesPath}/juce_audio_plugin_client
    COPY ${CMAKE_BINARY_DIR}/juce-patched-lv2
    SOURCE juce_audio_plugin_client_LV2.cpp
    FILES LV2/juce_LV2_Client.cpp
    PATCHES ${CMAKE_CURRENT_LIST_DIR}/juce-lv2-turtle.patch
            ${CMAKE_CURRENT_LIST_DIR}/juce-lv2-parameter-announce.patch)

# The GIF reader read two bytes before its buffer on its first block. On Linux it decodes the
# framework's own dragging hand, which an external drag (a MIDI clip dragged out of the window) shows,
# so the sanitizer build stopped there. The graphics module's unity file includes its parts by
# relative path, so every other entry of the module is linked beside the copies.
celvane_patch_framework(NAME "GIF reader"
    TARGET juce_graphics
    MODULE ${celvaneModulesPath}/juce_graphics
    COPY ${CMAKE_BINARY_DIR}/juce-patched-graphics
    SOURCE juce_graphics.cpp
    FILES image_formats/juce_GIFLoader.cpp
    LINK_OTHERS . image_formats
    PATCHES ${CMAKE_CURRENT_LIST_DIR}/juce-gif-first-block.patch)
# Framework code: no warnings, as for the module files the library compiles from the original folder.
set_source_files_properties(${CMAKE_BINARY_DIR}/juce-patched-graphics/juce_graphics.cpp PROPERTIES COMPILE_OPTIONS -w)
