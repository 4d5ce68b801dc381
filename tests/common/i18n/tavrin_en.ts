<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="de_DE">
<context>
    <name>Localizable</name>
    <message><source>Hallo</source><translation>Hello</translation></message>
</context>
<context>
    <name>Prompts</name>
    <message><source>Hallo</source><translation>Hi there</translation></message>
</context>
</TS>
