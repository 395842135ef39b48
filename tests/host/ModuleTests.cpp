// What a DAW's scanner learns from the module: its factory, its one plug-in and what that
// plug-in offers the host (parameters, programs, bus layouts).

#include "LoadedPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

namespace
{

using namespace cantabel::host;

// scanModule is handed the built bundle, and it should yield exactly one type. If it yields none
// or several, the failure message prints the bundle's full path, so a missing or misplaced build
// shows where the scan looked.
TEST (Module, ScannerFindsOneEffect)
{
    const auto types = scanModule (builtModule());
    ASSERT_EQ (types.size(), 1) << builtModule().getFullPathName();

    const auto& type = *types.getFirst();
    EXPECT_EQ (type.pluginFormatName, "VST3");
    EXPECT_EQ (type.name, "Cantabel");
    EXPECT_EQ (type.manufacturerName, "FarrowdeckPlugins");
    EXPECT_TRUE (type.category.contains ("Fx")) << type.category;
    EXPECT_EQ (type.version, "2.0.0");
    EXPECT_FALSE (type.isInstrument);
    EXPECT_EQ (type.numInputChannels, 2);
    // The scanner sees a stereo input and a stereo output, which matches the one stereo-to-stereo
    // case that the bus layout cases below accept.
    EXPECT_EQ (type.numOutputChannels, 2);
}

// The factory read straight through the SDK's interfaces, as a scanner that is not JUCE does.
TEST (Module, FactoryDescribesComponentAndController)
{
    juce::DynamicLibrary library;
    // The shared library is opened directly from its path inside the bundle. JUCE's VST3 format
    // plays no part in this test.
    ASSERT_TRUE (library.open (builtModule().getChildFile ("Contents/x86_64-linux/Cantabel.so").getFullPathName()));

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*)();
    // Each entry point is looked up by its exported name, and the cast sets its signature. A name
    // that is missing gives nullptr, which the next assertion catches before any call.
    const auto entry = (EntryFunction) library.getFunction ("ModuleEntry");
    const auto exit = (ExitFunction) library.getFunction ("ModuleExit");
    const auto getFactory = (FactoryFunction) library.getFunction ("GetPluginFactory");
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    // ModuleEntry receives the library's native handle and must succeed before the factory is
    // requested. The ExitFunction call at the end of the test pairs with it.
    ASSERT_TRUE (entry (library.getNativeHandle()));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    Steinberg::PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "FarrowdeckPlugins");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // The flags must equal kUnicode exactly, so any other flag bit set by the factory fails this
    // check.
    EXPECT_EQ (info.flags, Steinberg::PFactoryInfo::kUnicode);

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // IPluginFactory2 is reached through queryInterface because only it gives PClassInfo2 with
    // subcategories, vendor, version and SDK version. The reference it adds is released at the end
    // of the test.
    ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2_iid, (void**) &factory2), Steinberg::kResultOk);

    const char* const categories[] = { "Audio Module Class", "Component Controller Class" };
    // Class 0 must be the audio processor and class 1 the controller, in the order of the
    // categories array.
    ASSERT_EQ (factory2->countClasses(), 2);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (categories[i]);
        Steinberg::PClassInfo2 classInfo;
        ASSERT_EQ (factory2->getClassInfo2 (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.category, categories[i]);
        EXPECT_STREQ (classInfo.name, "Cantabel");
        EXPECT_EQ (classInfo.cardinality, Steinberg::PClassInfo::kManyInstances);
        EXPECT_EQ (classInfo.classFlags, 0u);
        EXPECT_STREQ (classInfo.subCategories, "Fx");
        EXPECT_STREQ (classInfo.vendor, "FarrowdeckPlugins");
        EXPECT_STREQ (classInfo.version, "2.0.0");
        // kVstVersionString comes from the SDK headers this test compiles against, so the module
        // must report the same SDK it was built with.
        EXPECT_STREQ (classInfo.sdkVersion, kVstVersionString);
        // Saved projects find the plug-in by these: the last two words are its two codes.
        EXPECT_EQ (std::string (classInfo.cid + 8, 8), "FwdkCtbl");
    }

    // Both factory references are released before ModuleExit, so no reference is still held when
    // the module is torn down.
    factory2->release();
    factory->release();
    EXPECT_TRUE (exit());
}

// A freshly loaded instance exposes one parameter, and it must be the same object that
// getBypassParameter returns. There is no MIDI in or out, an editor exists, and latency and tail
// are both zero.
TEST (Module, OnlyParameterIsTheWrappersBypass)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getParameters().size(), 1);
    EXPECT_EQ (plugin->getParameters()[0], plugin->getBypassParameter());
    EXPECT_EQ (plugin->getName(), "Cantabel");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
}

// JUCE's own hosting lists programs only through a program-change parameter, which a plug-in
// with one program does not have; VST3 hosts read the program list through IUnitInfo.
TEST (Module, ProgramListHoldsOneProgramNamedDefault)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Only visitVST3Client is overridden, so an instance of another format leaves component null
    // and the assertion below stops the test.
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } finder;

    plugin->getExtensions (finder);
    ASSERT_NE (finder.component, nullptr);

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // The IUnitInfo pointer comes from queryInterface on the processor component, and the
    // reference it adds is released at the end of the test.
    ASSERT_EQ (finder.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, (void**) &units), Steinberg::kResultOk);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), Steinberg::kResultTrue);
    EXPECT_EQ (list.programCount, 1);

    // String128 is zero-filled first, so if the plug-in writes nothing, the name reads as empty
    // instead of as stray memory.
    Steinberg::Vst::String128 name {};
    EXPECT_EQ (units->getProgramName (list.id, 0, name), Steinberg::kResultTrue);
    // The UTF-16 array is converted to a juce::String so it can be compared with a plain literal.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))),
               "Default");
    units->release();
}

// Each LayoutCase is one layout offered to a fresh instance, paired with whether it should be
// accepted.
struct LayoutCase
{
    const char* name;
    std::optional<juce::AudioChannelSet> input; // none: no input bus at all
    juce::AudioChannelSet output;
    bool supported;
};

// PrintTo makes gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo (const LayoutCase& layout, std::ostream* os)
{
    *os << layout.name;
}

class BusLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P (BusLayouts, OfferedToThePlugin)
{
    const auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::AudioProcessor::BusesLayout layout;
    // With no input set, inputBuses stays empty. The NoInput case therefore offers an output-only
    // layout.
    if (GetParam().input)
        layout.inputBuses.add (*GetParam().input);

    layout.outputBuses.add (GetParam().output);

    // checkBusesLayoutSupported only asks whether a layout would be accepted. That is why both
    // buses still read stereo afterwards, even for the accepted MonoToMono case.
    EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), GetParam().supported);
    // A refused layout leaves the plug-in as it was.
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
}

// Only matched mono or stereo pairs are accepted. The lambda names each instance by its name
// field, so a failure reads as Host/BusLayouts.OfferedToThePlugin/MonoToStereo.
INSTANTIATE_TEST_SUITE_P (Host, BusLayouts, testing::Values (
    LayoutCase { "MonoToMono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
    LayoutCase { "StereoToStereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
    LayoutCase { "MonoToStereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), false },
    LayoutCase { "StereoToMono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
    LayoutCase { "Surround", juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1(), false },
    LayoutCase { "NoInput", std::nullopt, juce::AudioChannelSet::stereo(), false }),
    [] (const auto& test) { return std::string (test.param.name); });

} // namespace
