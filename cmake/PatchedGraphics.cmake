# The framework's GIF reader (JUCE 7.0.5) reads two bytes before its buffer on its first block. On
# Linux it decodes the framework's own dragging-hand cursor, which an external drag (a MIDI clip
# dragged out of the window) shows, so the sanitizer build stops there. The fix is a patch of our own,
# applied to a copy of the graphics module's unity file and of the reader in the build tree (the
# system's JUCE stays untouched); every other file of the module is linked from the original, so each
# header stays one file to the compilers' include-once checks. Include after find_package(JUCE).

set(celvaneGifPatch ${CMAKE_CURRENT_LIST_DIR}/juce-gif-first-block.patch)
set(celvaneGraphicsCopy ${CMAKE_BINARY_DIR}/juce-patched-graphics)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${celvaneGifPatch})

get_target_property(celvaneGraphicsModulesPath juce::juce_graphics INTERFACE_JUCE_MODULE_PATH)
set(celvaneGraphicsModule ${celvaneGraphicsModulesPath}/juce_graphics)

# The copy is made again only when the patch, this file or the framework changes, so reconfiguring
# does not rebuild the module.
file(SHA256 ${celvaneGifPatch} celvaneGifPatchHash)
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} celvaneGraphicsRecipeHash)
file(SHA256 ${celvaneGraphicsModule}/image_formats/juce_GIFLoader.cpp celvaneGifReaderHash)
set(celvaneGraphicsStamp "${celvaneGraphicsModule} ${celvaneGifReaderHash} ${celvaneGifPatchHash} ${celvaneGraphicsRecipeHash}")
set(celvaneGraphicsStampFile ${celvaneGraphicsCopy}/stamp)
set(celvaneGraphicsOldStamp "")
if(EXISTS ${celvaneGraphicsStampFile})
    file(READ ${celvaneGraphicsStampFile} celvaneGraphicsOldStamp)
endif()

if(NOT celvaneGraphicsOldStamp STREQUAL celvaneGraphicsStamp)
    find_program(CELVANE_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE ${celvaneGraphicsCopy})
    file(MAKE_DIRECTORY ${celvaneGraphicsCopy}/image_formats)
    file(COPY ${celvaneGraphicsModule}/juce_graphics.cpp DESTINATION ${celvaneGraphicsCopy})
    file(COPY ${celvaneGraphicsModule}/image_formats/juce_GIFLoader.cpp DESTINATION ${celvaneGraphicsCopy}/image_formats)
    foreach(celvaneFolder IN ITEMS "" "/image_formats")
        file(GLOB celvaneEntries RELATIVE ${celvaneGraphicsModule}${celvaneFolder} ${celvaneGraphicsModule}${celvaneFolder}/*)
        foreach(celvaneEntry IN LISTS celvaneEntries)
            set(celvaneTarget ${celvaneGraphicsCopy}${celvaneFolder}/${celvaneEntry})
            if(NOT EXISTS ${celvaneTarget})
                file(CREATE_LINK ${celvaneGraphicsModule}${celvaneFolder}/${celvaneEntry} ${celvaneTarget} SYMBOLIC)
            endif()
        endforeach()
    endforeach()
    execute_process(
        COMMAND ${CELVANE_PATCH_PROGRAM} -p1 --forward --batch --silent -i ${celvaneGifPatch}
        WORKING_DIRECTORY ${celvaneGraphicsCopy}
        RESULT_VARIABLE celvaneGifPatchResult)
    if(NOT celvaneGifPatchResult EQUAL 0)
        file(REMOVE_RECURSE ${celvaneGraphicsCopy})
        message(FATAL_ERROR "The GIF reader patch does not apply to ${celvaneGraphicsModule}: "
                            "this framework is not the JUCE 7.0.5 the patch was made for.")
    endif()
    file(WRITE ${celvaneGraphicsStampFile} "${celvaneGraphicsStamp}")
endif()

# The module target is an interface library whose sources every target linking it compiles; pointing
# its unity file into the copy makes the library build the patched reader.
get_target_property(celvaneGraphicsSources juce_graphics INTERFACE_SOURCES)
string(REPLACE "${celvaneGraphicsModule}/juce_graphics.cpp"
    "${celvaneGraphicsCopy}/juce_graphics.cpp" celvaneGraphicsSources "${celvaneGraphicsSources}")
if(NOT celvaneGraphicsSources MATCHES "juce-patched-graphics/juce_graphics.cpp")
    message(FATAL_ERROR "The graphics module's source was not found in juce_graphics.")
endif()
set_property(TARGET juce_graphics PROPERTY INTERFACE_SOURCES ${celvaneGraphicsSources})
# Framework code: no warnings, as for the module files the library compiles from the original folder.
set_source_files_properties(${celvaneGraphicsCopy}/juce_graphics.cpp PROPERTIES COMPILE_OPTIONS -w)
