<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Dialog_progress_ui</name>
    <message>
        <source>Dialog</source>
        <translation>Scan status</translation>
    </message>
    <message>
        <source>start scanning</source>
        <translation>Start scanning...</translation>
    </message>
    <message>
        <source>image recived:</source>
        <translation>Image recived:</translation>
    </message>
    <message>
        <source>total image recived:</source>
        <translation>Total image recived:</translation>
    </message>
    <message>
        <source>Total scanned images: %1</source>
        <translation>Total scanned images: %1</translation>
    </message>
    <message>
        <source>Cancel Scan</source>
        <translation>Cancel Scan</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Finish Scan</translation>
    </message>
    <message>
        <source>stop scanning</source>
        <translation>Stop scanning...</translation>
    </message>
    <message>
        <source>Start scan...</source>
        <translation>Start scan...</translation>
    </message>
    <message>
        <source>Scan completed</source>
        <translation>Scan completed</translation>
    </message>
</context>
<context>
    <name>Manager</name>
    <message>
        <source>Prompt</source>
        <translation>Prompt</translation>
    </message>
</context>
<context>
    <name>Dialog_Input</name>
    <message>
        <source>输入：</source>
        <translation>Enter:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Prompt</translation>
    </message>
    <message>
        <source>The content can not be empty</source>
        <translation>The content can not be empty</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>default_setting</source>
        <translation>Default setting</translation>
    </message>
</context>
<context>
    <name>Dialog_device_select</name>
    <message>
        <source>Dialog</source>
        <translation>Select device</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Dialog_Twain_Source_Select</name>
    <message>
        <source>Select source</source>
        <translation>Select source</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Dialog_Source_Select</name>
    <message>
        <source>Select source</source>
        <translation>Select source</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>Tips</translation>
    </message>
    <message>
        <source>Load library failed</source>
        <translation>Load library failed</translation>
    </message>
    <message>
        <source>Find function failed</source>
        <translation>Find function failed</translation>
    </message>
</context>
</TS>
