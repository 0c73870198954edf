<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Dialog_progress_ui</name>
    <message>
        <source>Dialog</source>
        <translation>扫描状态</translation>
    </message>
    <message>
        <source>start scanning</source>
        <translation>开始扫描...</translation>
    </message>
    <message>
        <source>image recived:</source>
        <translation>接收图片:</translation>
    </message>
    <message>
        <source>total image recived:</source>
        <translation>总计图片接收数:</translation>
    </message>
    <message>
        <source>Total scanned images: %1</source>
        <translation>总计图片扫描数:%1</translation>
    </message>
    <message>
        <source>Cancel Scan</source>
        <translation>取消扫描</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>完成扫描</translation>
    </message>
    <message>
        <source>stop scanning</source>
        <translation>停止扫描...</translation>
    </message>
    <message>
        <source>Start scan...</source>
        <translation>开始扫描...</translation>
    </message>
    <message>
        <source>Scan completed</source>
        <translation>扫描完成</translation>
    </message>
</context>
<context>
    <name>Manager</name>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
</context>
<context>
    <name>Dialog_Input</name>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The content can not be empty</source>
        <translation>内容不能为空</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>default_setting</source>
        <translation>默认设置</translation>
    </message>
</context>
<context>
    <name>Dialog_device_select</name>
    <message>
        <source>Dialog</source>
        <translation>设备选择</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Dialog_Twain_Source_Select</name>
    <message>
        <source>Select source</source>
        <translation>选择源</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>Dialog_Source_Select</name>
    <message>
        <source>Select source</source>
        <translation>选择源</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Load library failed</source>
        <translation>加载库失败</translation>
    </message>
    <message>
        <source>Find function failed</source>
        <translation>查找函数失败</translation>
    </message>
</context>
<context>
    <name>kx_settingdialog</name>
    <message>
        <source>about...</source>
        <translation>关于...</translation>
    </message>
    <message>
        <source>scan</source>
        <translation>扫描</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>configuration scheme management</source>
        <translation>配置方案管理</translation>
    </message>
    <message>
        <source>existing configuration scheme</source>
        <translation>现有配置方案：</translation>
    </message>
    <message>
        <source>Add new</source>
        <translation>新增方案</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除当前方案</translation>
    </message>
    <message>
        <source>Delete all</source>
        <translation>全部删除</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message>
        <source>The current parameter settings are inconsistent with the configuration scheme '%1'. To use the configuration scheme '%1' parameters, please click the restore button</source>
        <translation>当前参数设置与配置方案 “%1” 不一致，如需使用配置方案 “%1” 参数，请点击恢复按钮</translation>
    </message>
    <message>
        <source>regional crop</source>
        <translation>区域裁剪</translation>
    </message>
    <message>
        <source>custom tone curve</source>
        <translation>自定义色调曲线</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>The funtion is unsupported</source>
        <translation>此版本不支持该功能</translation>
    </message>
    <message>
        <source>This function may cause a decrease in the speed of drawing.</source>
        <translation>此功能可能会导致出图速度降低.</translation>
    </message>
    <message>
        <source>about </source>
        <translation>关于 </translation>
    </message>
    <message>
        <source>Not supported</source>
        <translation>不支持</translation>
    </message>
    <message>
        <source>&lt;p&gt;Device model: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;设备型号: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Driver version: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;驱动版本号: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Firmware number: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;设备固件版本号: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Serial number: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;设备序列号: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Roller count: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;设备滚轴计数: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;History count: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;设备历史扫描张数: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p&gt;Initial startup time: %1&lt;/p&gt;</source>
        <translation>&lt;p&gt;设备初始开机时间: %1&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Add new scheme</source>
        <translation>新增配置</translation>
    </message>
    <message>
        <source>The configuration scheme already exists</source>
        <translation>配置方案已存在</translation>
    </message>
    <message>
        <source>tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the configuration "</source>
        <translation>您确认要删除配置</translation>
    </message>
    <message>
        <source>" ?</source>
        <translation>？</translation>
    </message>
    <message>
        <source>be sure to delete the configuration</source>
        <translation>确认删除配置</translation>
    </message>
    <message>
        <source>Are you sure you want to delete the configuration?</source>
        <translation>您确认要删除所有配置吗？</translation>
    </message>
</context>
</TS>
