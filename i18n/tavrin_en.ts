<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="de_DE">
<context>
    <name>Localizable</name>
    <message><source>Text</source><translation>Text</translation></message>
    <message><source>Formatierter Text</source><translation>Rich Text</translation></message>
    <message><source>Link</source><translation>Link</translation></message>
    <message><source>Bild</source><translation>Image</translation></message>
    <message><source>Datei</source><translation>File</translation></message>
    <message><source>Farbe</source><translation>Color</translation></message>
</context>
</TS>
