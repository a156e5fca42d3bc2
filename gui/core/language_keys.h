// The language table's data: every key with its built-in English text and whether its text goes through
// ConvertLineBreaks ("#13" in the file is a line break in the text), in the order the keys are read and written.
// X(key, English text, converted)
#pragma once

// Each X row is one entry, in this order. A file that uses the table defines X to pick the
// arguments it needs. Adjacent string literals in a row join into one text, so the long warning is
// a single string. Only IDS_SPLASHFORM_LABEL_Copyright has converted set to true; its text holds
// the CR LF pair that such a line break stands for. Adding, removing or moving a row changes the
// order in which keys are read and written.
#define ORVANTA_LANGUAGE_KEYS(X)                                                                                    \
  X(IDS_MAINFORM_MENU_Button_Preview, "Preview", false)                                                             \
  X(IDS_MAINFORM_MENU_Button_Parse, "Analyse", false)                                                               \
  X(IDS_MAINFORM_MENU_Button_EditSwf, "Edit Swf", false)                                                            \
  X(IDS_MAINFORM_MENU_Button_ConvertFile, "Convert File", false)                                                    \
  X(IDS_MAINFORM_MENU_Button_Back, "Back", false)                                                                   \
  X(IDS_MAINFORM_MENU_Button_Next, "Next", false)                                                                   \
  X(IDS_MAINFORM_MENU_Button_ExportSwfRes, "Export Resources", false)                                               \
  X(IDS_MAINFORM_MENU_Button_ExportFLA, "Export Data", false)                                                       \
  X(IDS_MAINFORM_MENU_Group_Export, "Export", false)                                                                \
  X(IDS_MAINFORM_MENU_Group_ExportFLA, "Export data to rebuild FLA", false)                                         \
  X(IDS_MAINFORM_MENU_Edit_FLAFile, "File Path:", false)                                                            \
  X(IDS_MAINFORM_MENU_Button_Export, "Export data", false)                                                          \
  X(IDS_MAINFORM_MENU_Button_BrowseDir, "Browse", false)                                                            \
  X(IDS_MAINFORM_MENU_Button_Images, "Images", false)                                                               \
  X(IDS_MAINFORM_MENU_Button_DynamicTexts, "Dynamic Texts", false)                                                  \
  X(IDS_MAINFORM_MENU_Button_Save, "Save", false)                                                                   \
  X(IDS_MAINFORM_MENU_Group_ConvertFiles, "Convert to swf/exe flash file", false)                                   \
  X(IDS_MAINFORM_MENU_Edit_FlashFile, "Flash File:", false)                                                         \
  X(IDS_MAINFORM_MENU_CheckBox_CurrentFile, "Convert current file", false)                                          \
  X(IDS_MAINFORM_MENU_Help, "Help", false)                                                                          \
  X(IDS_MAINFORM_MENU_Button_HelpContent, "Help Content", false)                                                    \
  X(IDS_MAINFORM_MENU_Group_UserManual, "User Manual", false)                                                       \
  X(IDS_MAINFORM_MENU_SubItems_Languages, "Languages", false)                                                       \
  X(IDS_MAINFORM_MENU_Button_OnlineRes, "Home Page", false)                                                         \
  X(IDS_MAINFORM_MENU_Button_Contact, "Contact Technical Support", false)                                           \
  X(IDS_MAINFORM_MENU_Button_About, "About...", false)                                                              \
  X(IDS_MAINFORM_MENU_Group_Support, "Support", false)                                                              \
  X(IDS_MAINFORM_Panel_Play_Hint, "Play", false)                                                                    \
  X(IDS_MAINFORM_Panel_Stop_Hint, "Stop", false)                                                                    \
  X(IDS_MAINFORM_Panel_Fallback_Hint, "Fall back", false)                                                           \
  X(IDS_MAINFORM_Panel_Fastforward_Hint, "Fast forward", false)                                                     \
  X(IDS_MAINFORM_Panel_NoScale_Hint, "Original Size", false)                                                        \
  X(IDS_MAINFORM_Panel_AutoFit_Hint, "Auto Fit", false)                                                             \
  X(IDS_DockPanel_FileExplorer_Title, "File Explorer", false)                                                       \
  X(IDS_DockPanel_Resources_Title, "Resources", false)                                                              \
  X(IDS_DockPanel_Listview_TagInfo_Title, "Tag Information", false)                                                 \
  X(IDS_DockPanel_Listview_FrameInfo_Title, "Frame Information", false)                                             \
  X(IDS_DockPanel_SWFInfo_Title, "Movie Information", false)                                                        \
  X(IDS_DockPanel_DynamicTextList_Title, "Dynamic Text List", false)                                                \
  X(IDS_ShellListView_DoubleC, "Double click to parse swf file!", false)                                            \
  X(IDS_DockPanel_GroupBar_Title, "Edit Dynamic Text", false)                                                       \
  X(IDS_DockPanel_GroupBar_Label_TextFont, "Text Font:", false)                                                     \
  X(IDS_DockPanel_GroupBar_Label_TextColor, "Text Color:", false)                                                   \
  X(IDS_DockPanel_GroupBar_Label_TransColor, "Text Alpha:", false)                                                  \
  X(IDS_DockPanel_Button_UpLevel_Hint, "Up", false)                                                                 \
  X(IDS_DockPanel_Button_ViewStyle_Hint, "Views", false)                                                            \
  X(IDS_DockPanel_Button_Refresh_Hint, "Refresh", false)                                                            \
  X(IDS_DockPanel_PopupMenu_ViewList, "List", false)                                                                \
  X(IDS_DockPanel_PopupMenu_ViewReport, "Report", false)                                                            \
  X(IDS_Listview_TagInfo_Columns_Properties, "Properties", false)                                                   \
  X(IDS_Listview_TagInfo_Columns_Value, "Value", false)                                                             \
  X(IDS_ListView_TagInfo_Item_Bit, "bit", false)                                                                    \
  X(IDS_ListView_TagInfo_Item_TagType, "Tag Type", false)                                                           \
  X(IDS_ListView_TagInfo_Item_CharacterID, "Character ID", false)                                                   \
  X(IDS_ListView_TagInfo_Item_DataSize, "Data Size", false)                                                         \
  X(IDS_ListView_TagInfo_Item_Offset, "Offset", false)                                                              \
  X(IDS_ListView_TagInfo_Item_Bounds, "Bounds", false)                                                              \
  X(IDS_ListView_TagInfo_Item_ImageType, "Image Type", false)                                                       \
  X(IDS_ListView_TagInfo_Item_CompressedFormat, "Compressed Format", false)                                         \
  X(IDS_ListView_TagInfo_Item_SampleRate, "Sample Rate", false)                                                     \
  X(IDS_ListView_TagInfo_Item_SampleType, "Sample Type", false)                                                     \
  X(IDS_ListView_TagInfo_Item_SampleSize, "Sample Size", false)                                                     \
  X(IDS_ListView_TagInfo_Item_AverageCount, "Average Count", false)                                                 \
  X(IDS_ListView_TagInfo_Item_SampleCount, "Sample Count", false)                                                   \
  X(IDS_ListView_TagInfo_Item_Range, "Range", false)                                                                \
  X(IDS_ListView_TagInfo_Item_FontName, "Font Name", false)                                                         \
  X(IDS_ListView_TagInfo_Item_Encoding, "Encoding", false)                                                          \
  X(IDS_ListView_TagInfo_Item_Language, "Language", false)                                                          \
  X(IDS_ListView_TagInfo_Item_Language_Latin, "Latin", false)                                                       \
  X(IDS_ListView_TagInfo_Item_Language_Japanese, "Japanese", false)                                                 \
  X(IDS_ListView_TagInfo_Item_Language_Korean, "Korean", false)                                                     \
  X(IDS_ListView_TagInfo_Item_Language_SimpChinese, "Simplified Chinese", false)                                    \
  X(IDS_ListView_TagInfo_Item_Language_TraditionalChinese, "Traditional Chinese", false)                            \
  X(IDS_ListView_TagInfo_Item_IsItalic, "Is Italic", false)                                                         \
  X(IDS_ListView_TagInfo_Item_IsBorder, "Is Border", false)                                                         \
  X(IDS_ListView_TagInfo_Item_TextString, "Text String", false)                                                     \
  X(IDS_ListView_TagInfo_Item_TextColor, "Text Color", false)                                                       \
  X(IDS_ListView_TagInfo_Item_UsingFontName, "Using Font Name", false)                                              \
  X(IDS_ListView_TagInfo_Item_UsingFontID, "Using Font ID", false)                                                  \
  X(IDS_ListView_TagInfo_Item_UsingFontHeight, "Using Font Height", false)                                          \
  X(IDS_ListView_TagInfo_Item_VariableName, "Variable Name", false)                                                 \
  X(IDS_ListView_TagInfo_Item_LeftMargin, "Left Margin", false)                                                     \
  X(IDS_ListView_TagInfo_Item_RightMargin, "Right Margin", false)                                                   \
  X(IDS_ListView_TagInfo_Item_Indenet, "Indenet", false)                                                            \
  X(IDS_ListView_TagInfo_Item_Leading, "Leading", false)                                                            \
  X(IDS_ListView_TagInfo_Item_IsWordWrap, "Is Word Wrap", false)                                                    \
  X(IDS_ListView_TagInfo_Item_IsMultiline, "Is Multiline", false)                                                   \
  X(IDS_ListView_TagInfo_Item_IsPassword, "Is Password", false)                                                     \
  X(IDS_ListView_TagInfo_Item_IsReadonly, "Is Readonly", false)                                                     \
  X(IDS_ListView_TagInfo_Item_IsAutosize, "Is Autosize", false)                                                     \
  X(IDS_ListView_TagInfo_Item_Mono, "Mono", false)                                                                  \
  X(IDS_ListView_TagInfo_Item_Stereo, "Stereo", false)                                                              \
  X(IDS_ListView_TagInfo_Item_OwnerTyp, "Owner Type", false)                                                        \
  X(IDS_ListView_TagInfo_Item_OwnerID, "Owner ID", false)                                                           \
  X(IDS_ListView_TagInfo_Item_LineCount, "Line Count", false)                                                       \
  X(IDS_ListView_SwfInfo_Item_Bytes, "bytes", false)                                                                \
  X(IDS_ListView_SwfInfo_Item_Yes, "YES", false)                                                                    \
  X(IDS_ListView_SwfInfo_Item_No, "NO", false)                                                                      \
  X(IDS_ListView_SwfInfo_Item_FileName, "File Name", false)                                                         \
  X(IDS_ListView_SwfInfo_Item_FileSize, "File Size", false)                                                         \
  X(IDS_ListView_SwfInfo_Item_Version, "Version", false)                                                            \
  X(IDS_ListView_SwfInfo_Item_Compressed, "Compressed", false)                                                      \
  X(IDS_ListView_SwfInfo_Item_FrameCount, "Frame Count", false)                                                     \
  X(IDS_ListView_SwfInfo_Item_FrameRate, "Frame Rate", false)                                                       \
  X(IDS_ListView_SwfInfo_Item_Height, "Height", false)                                                              \
  X(IDS_ListView_SwfInfo_Item_Width, "Width", false)                                                                \
  X(IDS_ListView_SwfInfo_Item_BKColor, "Background color", false)                                                   \
  X(IDS_Listview_FrameInfo_Columns_Layer, "Layer", false)                                                           \
  X(IDS_Listview_FrameInfo_Columns_CharID, "Character(ID)", false)                                                  \
  X(IDS_Listview_FrameInfo_Columns_Name, "Name", false)                                                             \
  X(IDS_Listview_FrameInfo_Columns_Position, "Position", false)                                                     \
  X(IDS_Listview_FrameInfo_Columns_Scale, "Scale", false)                                                           \
  X(IDS_Listview_FrameInfo_Columns_Spin, "Rotate", false)                                                           \
  X(IDS_Listview_FrameInfo_Columns_Color, "Color", false)                                                           \
  X(IDS_Dialog_FlashFilter, "Flash Files", false)                                                                   \
  X(IDS_Dialog_ImageFilter, "Image Files", false)                                                                   \
  X(IDS_TreeView_Resource_Image, "Image", false)                                                                    \
  X(IDS_TreeView_Resource_Shape, "Shape", false)                                                                    \
  X(IDS_TreeView_Resource_Morph, "Morph", false)                                                                    \
  X(IDS_TreeView_Resource_Sound, "Sound", false)                                                                    \
  X(IDS_TreeView_Resource_Video, "Video", false)                                                                    \
  X(IDS_TreeView_Resource_Font, "Font", false)                                                                      \
  X(IDS_TreeView_Resource_Text, "Text", false)                                                                      \
  X(IDS_TreeView_Resource_Button, "Button", false)                                                                  \
  X(IDS_TreeView_Resource_Sprite, "Sprite", false)                                                                  \
  X(IDS_TreeView_Resource_Script, "Action", false)                                                                  \
  X(IDS_TreeView_Resource_Frame, "Frame", false)                                                                    \
  X(IDS_TreeView_Resource_OtherTags, "Others", false)                                                               \
  X(IDS_TreeView_Resource_Importassets, "Import assets", false)                                                     \
  X(IDS_TreeView_Resource_Exportassets, "Export assets", false)                                                     \
  X(IDS_TreeView_Resource_StreamSound, "Streaming Sound", false)                                                    \
  X(IDS_TreeView_Resource_StaticText, "Static Text", false)                                                         \
  X(IDS_TreeView_Resource_DynamicText, "Dynamic Text", false)                                                       \
  X(IDS_StatusBar_Status_Ready, "Ready", false)                                                                     \
  X(IDS_StatusBar_Status_Parsing, "Flash resources parsing...", false)                                              \
  X(IDS_StatusBar_Status_Exporting, "Flash resources exporting...", false)                                          \
  X(IDS_StatusBar_Status_ExportingFLA, "Exporting FLA data...", false)                                              \
  X(IDS_StatusBar_BackgroundColor, "Background color", false)                                                       \
  X(IDS_EXPORTFORM_Title, "Export Resources", false)                                                                \
  X(IDS_EXPORTFORM_Label_Description, "Please select the desired format and target folder.", false)                 \
  X(IDS_EXPORTFORM_Groupbox_Title, "File Format", false)                                                            \
  X(IDS_EXPORTFORM_Resource_MainMovie, "MainMovie", false)                                                          \
  X(IDS_EXPORTFORM_Image_Format, "Image (*.bmp;*.jpg;*.png;*.pcx)", false)                                          \
  X(IDS_EXPORTFORM_Flash_Format, "Flash (*.swf)", false)                                                            \
  X(IDS_EXPORTFORM_Sound_Format, "Sound (*.wav;*.mp3)", false)                                                      \
  X(IDS_EXPORTFORM_Video_Format, "Flash Video (*.flv)", false)                                                      \
  X(IDS_EXPORTFORM_Text_Format, "Text (*.txt)", false)                                                              \
  X(IDS_EXPORTFORM_Script_Format, "Action Script (*.as)", false)                                                    \
  X(IDS_EXPORTFORM_CheckBox_Title, "Open directory after exporting", false)                                         \
  X(IDS_EXPORTFORM_Label_Path, "Path:", false)                                                                      \
  X(IDS_EXPORTFORM_Button_Ok, "OK", false)                                                                          \
  X(IDS_EXPORTFORM_Button_Cancel, "Cancel", false)                                                                  \
  X(IDS_IMGREPLACEFORM_Title, "Replace Images", false)                                                              \
  X(IDS_IMGREPLACEFORM_Label_FileName, "File Name:", false)                                                         \
  X(IDS_IMGREPLACEFORM_Button_Browse, "Browse", false)                                                              \
  X(IDS_IMGREPLACEFORM_Button_Replace, "Replace", false)                                                            \
  X(IDS_MessageBox_SaveFiles, "Save changes to flash <%s>?", false)                                                 \
  X(IDS_MessageBox_CorruptedFile, "File is corrupted or not supported", false)                                      \
  X(IDS_MessageBox_NoSelected,                                                                                      \
    "You have't selected any resource to export, please click the check-box in front of an item to select.", false) \
  X(IDS_MessageBox_FileNotExists, "File doesn't exist!", false)                                                     \
  X(IDS_MessageBox_SelectFolder, "Failed to export, please select a valid directory.", false)                       \
  X(IDS_ABOUTFORM_Title, "About", false)                                                                            \
  X(IDS_ABOUTFORM_Version, "Version", false)                                                                        \
  X(IDS_ABOUTFORM_LABEL_CopyRight, "Copyright(c) %s", false)                                                        \
  X(IDS_ABOUTFORM_LABEL_Warning,                                                                                    \
    "Warning: this computer program is protected by copyright law and international treaties. Unauthorized "        \
    "reproduction or distribution of this program, or any portion of it, may result in severe civil and criminal " \
    "penalties, and will be prosecuted to the maximum extent possible under the law.",                              \
    false)                                                                                                          \
  X(IDS_ABOUTFORM_BUTTON_Ok, "OK", false)                                                                           \
  X(IDS_SPLASHFORM_LABEL_Copyright,                                                                                 \
    "Copyright(c) %s\r\nAll rights reserved. Images, sounds and scripts come back out of your movies.", true)    \
  X(IDS_MessageBox_WriteFailed, "The file could not be written.", false)                                            \
  X(IDS_StatusBar_Status_Exported, "Export ended: %s files in %s", false)                                           \
  X(IDS_StatusBar_GlyphsMissing, "The font has no shapes for these characters, which were left out: %s", false)    \
  X(IDS_MessageBox_NoHelp, "No help is installed with the program: see %s", false)
