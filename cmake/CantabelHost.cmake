# The stand-in host's own JUCE configuration: the same modules as the plug-in's, with VST3
# hosting switched on. The host programs link only this and load the built module at run time,
# as a DAW does, so that nothing of the plug-in's code reaches them except through the module.
cantabel_add_juce_library(cantabel_juce_host
    MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
            juce_gui_extra juce_audio_basics juce_audio_processors
    DEFINITIONS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0 JUCE_PLUGINHOST_LV2=0
                # The host tests run the message loop for a while at a time, as a DAW does.
                JUCE_MODAL_LOOPS_PERMITTED=1)
