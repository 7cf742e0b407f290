3<LuaPlainScript name="Count">
<LuaCode>
"return 1"
</LuaCode>
</LuaPlainScript>
