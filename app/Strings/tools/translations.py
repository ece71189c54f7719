"""Translated texts of Kinetra's string tables, by language and symbolic name.

An entry that a language does not list here keeps its English text from
string_table_data.LAYOUT; the language header entries come from
string_table_data.LANGUAGES. Every language has its own common words; the
user-interface and game texts are translated for every language (_INTERFACE
below); texts made only of placeholders, file extensions or names keep their
English form. Calculator function names stay English except the sum function in a few
languages; the Greek letter names stay English because the calculator matches
the English names. Thai texts mark word breaks with "~".
Product and program names (Kinetra, Motion Sensor, Roller Kit, Emberpad,
Norva Orrery, Vantage, Trellis) are never translated.
"""

# Buttons and common words, in this order in every row below.
COMMON_WORDS = (
    "STR_OK", "STR_CANCEL", "STR_YES", "STR_NO", "STR_DONE", "STR_APPLY", "STR_COMPLETE",
    "STR_WIZARD_NEXT", "STR_WIZARD_BACK", "STR_WIZARD_FINISH", "STR_WIZARD_CANCEL", "STR_WIZARD_HELP",
)

# fmt: off
_COMMON = {
    #       OK           Cancel         Yes       No          Done          Apply          Complete      Next          Back           Finish            Cancel (wizard) Help
    "arx": ("موافق",     "إلغاء",       "نعم",    "لا",       "تم",         "تطبيق",       "تم",         "التالي",     "السابق",      "إنهاء",          "إلغاء",        "تعليمات"),
    "ces": ("OK",        "Storno",      "Ano",    "Ne",       "Hotovo",     "Použít",      "Hotovo",     "Další",      "Zpět",        "Dokončit",       "Storno",       "Nápověda"),
    "chx": ("確定",      "取消",        "是",     "否",       "完成",       "套用",        "完成",       "下一步",     "上一步",      "完成",           "取消",         "說明"),
    "chz": ("确定",      "取消",        "是",     "否",       "完成",       "应用",        "完成",       "下一步",     "上一步",      "完成",           "取消",         "帮助"),
    "dan": ("OK",        "Annuller",    "Ja",     "Nej",      "Færdig",     "Anvend",      "Færdig",     "Næste",      "Tilbage",     "Udfør",          "Annuller",     "Hjælp"),
    "dex": ("OK",        "Abbrechen",   "Ja",     "Nein",     "Fertig",     "Übernehmen",  "Fertig",     "Weiter",     "Zurück",      "Fertig stellen", "Abbrechen",    "Hilfe"),
    "esl": ("Aceptar",   "Cancelar",    "Sí",     "No",       "Listo",      "Aplicar",     "Listo",      "Siguiente",  "Atrás",       "Finalizar",      "Cancelar",     "Ayuda"),
    "esm": ("Aceptar",   "Cancelar",    "Sí",     "No",       "Listo",      "Aplicar",     "Listo",      "Siguiente",  "Atrás",       "Finalizar",      "Cancelar",     "Ayuda"),
    "esx": ("Aceptar",   "Cancelar",    "Sí",     "No",       "Hecho",      "Aplicar",     "Hecho",      "Siguiente",  "Atrás",       "Finalizar",      "Cancelar",     "Ayuda"),
    "fin": ("OK",        "Peruuta",     "Kyllä",  "Ei",       "Valmis",     "Käytä",       "Valmis",     "Seuraava",   "Edellinen",   "Valmis",         "Peruuta",      "Ohje"),
    "frc": ("OK",        "Annuler",     "Oui",    "Non",      "Terminé",    "Appliquer",   "Terminé",    "Suivant",    "Précédent",   "Terminer",       "Annuler",      "Aide"),
    "frf": ("OK",        "Annuler",     "Oui",    "Non",      "Terminé",    "Appliquer",   "Terminé",    "Suivant",    "Précédent",   "Terminer",       "Annuler",      "Aide"),
    "ita": ("OK",        "Annulla",     "Sì",     "No",       "Fatto",      "Applica",     "Fatto",      "Avanti",     "Indietro",    "Fine",           "Annulla",      "Guida"),
    "jpn": ("OK",        "キャンセル",  "はい",   "いいえ",   "完了",       "適用",        "完了",       "次へ",       "戻る",        "完了",           "キャンセル",   "ヘルプ"),
    "kkz": ("Жарайды",   "Болдырмау",   "Иә",     "Жоқ",      "Дайын",      "Қолдану",     "Дайын",      "Келесі",     "Артқа",       "Аяқтау",         "Болдырмау",    "Анықтама"),
    "kor": ("확인",      "취소",        "예",     "아니요",   "완료",       "적용",        "완료",       "다음",       "뒤로",        "마침",           "취소",         "도움말"),
    "nlx": ("OK",        "Annuleren",   "Ja",     "Nee",      "Gereed",     "Toepassen",   "Gereed",     "Volgende",   "Vorige",      "Voltooien",      "Annuleren",    "Help"),
    "nor": ("OK",        "Avbryt",      "Ja",     "Nei",      "Ferdig",     "Bruk",        "Ferdig",     "Neste",      "Tilbake",     "Fullfør",        "Avbryt",       "Hjelp"),
    "pol": ("OK",        "Anuluj",      "Tak",    "Nie",      "Gotowe",     "Zastosuj",    "Gotowe",     "Dalej",      "Wstecz",      "Zakończ",        "Anuluj",       "Pomoc"),
    "ptb": ("OK",        "Cancelar",    "Sim",    "Não",      "Concluído",  "Aplicar",     "Concluído",  "Avançar",    "Voltar",      "Concluir",       "Cancelar",     "Ajuda"),
    "ptp": ("OK",        "Cancelar",    "Sim",    "Não",      "Concluído",  "Aplicar",     "Concluído",  "Seguinte",   "Anterior",    "Concluir",       "Cancelar",     "Ajuda"),
    "rux": ("ОК",        "Отмена",      "Да",     "Нет",      "Готово",     "Применить",   "Готово",     "Далее",      "Назад",       "Готово",         "Отмена",       "Справка"),
    "skx": ("OK",        "Zrušiť",      "Áno",    "Nie",      "Hotovo",     "Použiť",      "Hotovo",     "Ďalej",      "Späť",        "Dokončiť",       "Zrušiť",       "Pomocník"),
    "sve": ("OK",        "Avbryt",      "Ja",     "Nej",      "Klar",       "Verkställ",   "Klar",       "Nästa",      "Tillbaka",    "Slutför",        "Avbryt",       "Hjälp"),
    "tha": ("ตกลง",      "ยกเลิก",      "ใช่",    "ไม่~ใช่",  "เสร็จสิ้น",  "นำ~ไป~ใช้",   "เสร็จสิ้น",  "ถัด~ไป",     "ย้อน~กลับ",   "เสร็จสิ้น",      "ยกเลิก",       "วิธี~ใช้"),
    "trx": ("Tamam",     "İptal",       "Evet",   "Hayır",    "Bitti",      "Uygula",      "Bitti",      "İleri",      "Geri",        "Son",            "İptal",        "Yardım"),
    "vix": ("OK",        "Hủy",         "Có",     "Không",    "Xong",       "Áp dụng",     "Xong",       "Tiếp",       "Quay lại",    "Hoàn tất",       "Hủy",          "Trợ giúp"),
}
# fmt: on

# Texts beyond the common words, by language.
_EXTRA = {
    # The name of the sum function, which the calculator registers in the
    # table's language.
    "arx": {"STR_CALCULATOR_FUNCTION_TOKEN_STATISTICAL_SUM": "مجموع"},
    "frc": {"STR_CALCULATOR_FUNCTION_TOKEN_STATISTICAL_SUM": "somme"},
    "frf": {"STR_CALCULATOR_FUNCTION_TOKEN_STATISTICAL_SUM": "somme"},
    "kor": {"STR_CALCULATOR_FUNCTION_TOKEN_STATISTICAL_SUM": "합계"},
    "rux": {"STR_CALCULATOR_FUNCTION_TOKEN_STATISTICAL_SUM": "сумма"},
}


# Thai texts of the user interface and the game; "~" marks each word break.
_THAI = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "หมายเลข",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "ชื่อ",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "เวลา~เริ่ม~ต้น",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "เวลา~หยุด",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "เริ่ม~บันทึก",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "อัตรา",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "โหมด",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "เวลา",  # Time
    "STR_FORMAT_RUN_NAME":                                       "รอบ~ที่ %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "ไม่~มี~รอบ",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "ตัว~เลือก~การ~ทดลอง",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "ใหม่",  # New
    "STR_FILE_MENU_OPEN":                                        "เปิด",  # Open
    "STR_FILE_MENU_SAVE":                                        "บันทึก",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "บันทึก~เป็น",  # Save As
    "STR_FILE_MENU_QUIT":                                        "ออก",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "เปิด~การ~ทดลอง",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "บันทึก~การ~ทดลอง~เป็น",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "กำลัง~เปิด",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "กำลัง~บันทึก",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "ยกเลิก",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "คำ~เตือน~การ~ทดลอง",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "การ~ทดลอง~ถูก~แก้ไข~แล้ว คุณ~ต้องการ~บันทึก~การ~เปลี่ยนแปลง~หรือ~ไม่",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "บันทึก",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "ละทิ้ง",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "การ~เชื่อม~ต่อ~ไร้~สาย",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "ไม่~พบ~เซนเซอร์",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "ขาด~การ~เชื่อม~ต่อ~เซนเซอร์",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "เลือก~อินเทอร์เฟซ~ไร้~สาย",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "เลือก~อินเทอร์เฟซ~ไร้~สาย",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "อินเทอร์เฟซ~ไร้~สาย",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "เชื่อม~ต่อ",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "ไม่~พบ~อินเทอร์เฟซ~ไร้~สาย",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "ถ่าย~ภาพ~ลง~สมุด~บันทึก",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "แสดง~ภาพ~ใน~สมุด~บันทึก",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "ภาพ~ใน~สมุด~บันทึก",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "บันทึก~ภาพ~ลง~ไฟล์",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "พิมพ์~ภาพ",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "คัดลอก~ไป~ยัง~คลิปบอร์ด",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "ลบ~ภาพ",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "ภาพ~ถัด~ไป",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "ภาพ~ก่อน~หน้า",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "ขณะ~นี้~ยัง~ไม่~มี~ภาพ",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "บันทึก~ภาพ",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "แชร์",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "ส่ง~ออก~ภาพ~เป็น~ไฟล์ HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "ส่ง~ออก~เป็น~ไฟล์",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "ข้อมูล~และ~การ~ตั้ง~ค่า",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "เกี่ยว~กับ %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "เลือก~ภาษา",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "รุ่น: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "หมายเหตุ: ต้อง~เริ่ม %1 ใหม่~เพื่อ~ให้~ภาษา~ใหม่~มี~ผล",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "บันทึก~ข้อมูล",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "หยุด",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "นำ~เข้า",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "นำ~เข้า",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "เปิด~ใน~แอป~อื่น",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "คัดลอก~ไป~ยัง iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "งาน~ที่~บันทึก~ไว้",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "สร้าง~เอกสาร",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "ลบ",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "สำเนา",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "เลือก~เอกสาร",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "ชื่อ~ซ้ำ~กัน",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "มี~ไฟล์~ชื่อ~นี้~อยู่~แล้ว โปรด~เลือก~ชื่อ~อื่น",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "นำ~เข้า~จาก iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "มี~เอกสาร~ชื่อ~นี้~อยู่~แล้ว โปรด~เลือก~ชื่อ~อื่น",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "แชร์~ภาพ",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "นำ~เข้า~เอกสาร",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "แชร์~เอกสาร",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "รุ่น~เฟิร์มแวร์",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "รุ่น~เฟิร์มแวร์~ของ~อินเทอร์เฟซ",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "คุณ~ต้องการ~อัปเกรด~เฟิร์มแวร์~ตอน~นี้~หรือ~ไม่",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "อัปเกรด~เฟิร์มแวร์",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "ความ~คืบ~หน้า~การ~อัปเกรด~เฟิร์มแวร์",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "กำลัง~อัปเกรด~เฟิร์มแวร์...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "ยกเลิก~การ~อัปเกรด~เฟิร์มแวร์~แล้ว",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "การ~อัปเกรด~เฟิร์มแวร์~ล้มเหลว",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "%1 จาก~รุ่น %2.%3 เป็น~รุ่น %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "%1 เป็น~รุ่น %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "ไม่~สามารถ~เชื่อม~ต่อ~ผ่าน~บลูทูธ~ได้",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "คัดลอก~ไป~ยัง~งาน~ที่~บันทึก~ไว้",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "คัดลอก~ไป~ยัง~สมุด~บันทึก",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "ส่ง~ออก~ข้อมูล",  # Export Data
    "STR_DATA_SET":                                              "ชุด~ข้อมูล",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "งาน~ที่~บันทึก~ไว้",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "ข้อมูล~ที่~ส่ง~ออก",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "ภาพ~ใน~สมุด~บันทึก",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "คัดลอก~ไป~ยัง~งาน~ที่~บันทึก~ไว้",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "อัปเดต~เฟิร์มแวร์",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "พบ~การ~อัปเดต~เฟิร์มแวร์~สำหรับ~อุปกรณ์~ที่~เชื่อม~ต่อ~ต่อ~ไป~นี้:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "รุ่น~ปัจจุบัน: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "รุ่น~ล่าสุด: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "อาจ~ใช้~เวลา~หลาย~นาที",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "อัปเดต",  # Update
    "STR_TXT_FW_UPDATING":                                       "กำลัง~อัปเดต~เฟิร์มแวร์...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "โปรด~อย่า~ปิด~เครื่อง~หรือ~ถอด~การ~เชื่อม~ต่อ~อุปกรณ์",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "กำลัง~อัปเดต...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "อัปเดต~เฟิร์มแวร์",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "การ~อัปเดต~เฟิร์มแวร์~เสร็จ~สมบูรณ์~แล้ว",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "ข้อ~ผิด~พลาด",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "เกิด~ข้อ~ผิด~พลาด~ระหว่าง~การ~อัปเดต~เฟิร์มแวร์",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "กำลัง~เชื่อม~ต่อ...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "ไฟล์ Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "ไม่~มี~ชื่อ.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "ไฟล์ Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "คะแนน~ตำแหน่ง %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "คะแนน~ความ~เร็ว %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "ตำแหน่ง %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "ความ~เร็ว %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "ป้อน~ชื่อ~ผู้~ใช้~ใหม่",  # Enter New User Name
    "STR_RENAME_USER":                                           "แก้ไข~ชื่อ~ผู้~ใช้",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "ชื่อ:",  # Name:
    "STR_NAME_FORMAT":                                           "ชื่อ: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "ไม่~ทราบ",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "คะแนน~สูง~สุด~ของ~โปรไฟล์~ที่~เลือก",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "ชื่อ",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "คะแนน",  # Score
    "STR_RESET":                                                 "รีเซ็ต",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "รีเซ็ต~คะแนน~สูง~สุด",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "คะแนน",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "ตำแหน่ง~หรือ~ความ~เร็ว",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "เวลา Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "ข้อ~ผิด~พลาด Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "กิจกรรม~ใหม่",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "การ~เริ่ม~กิจกรรม~ใหม่~จะ~ลบ~ชื่อ~และ~ข้อมูล~ที่~บันทึก~ไว้~ทั้งหมด คุณ~แน่ใจ~หรือ~ไม่~ว่า~ต้องการ~เริ่ม~กิจกรรม~ใหม่",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "ไม่~พบ Motion Sensor โปรด~เชื่อม~ต่อ Motion Sensor หรือ Roller Kit",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "ขาด~การ~สื่อสาร~กับ Motion Sensor โปรด~ตรวจ~สอบ~การ~เชื่อม~ต่อ",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "ไม่~มี Motion Sensor เชื่อม~ต่อ~กับ~อินเทอร์เฟซ~ไร้~สาย",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "เลือก~ผู้~ใช้~หรือ~แก้ไข~ชื่อ",  # Select User or Edit Name
    "STR_ADD_USER":                                              "เพิ่ม~ผู้~ใช้~ใหม่",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "เลือก~โปรไฟล์~ตำแหน่ง~หรือ~ความ~เร็ว",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "ดู~โปรไฟล์~ทั้งหมด",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "เลือก~โปรไฟล์~หนึ่ง~จาก~ด้าน~ล่าง:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "คะแนน~สูง~สุด~ของ~โปรไฟล์~ที่~เลือก",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "มี~ชื่อ~ผู้~ใช้~ที่~คุณ~ป้อน~อยู่~แล้ว",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "ส่ง~ออก~ข้อมูล~เป็น~ไฟล์~ข้อความ",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "เปิด~ใน Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "เปิด~ใน Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "กราฟ 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "แชร์~ข้อมูล~เป็น~ไฟล์~ข้อความ",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "แชร์~ใน Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "ขาด~การ~สื่อสาร~กับ Roller Kit โปรด~ตรวจ~สอบ~การ~เชื่อม~ต่อ",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "ไม่~พบ~เซนเซอร์",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "โปรด~เชื่อม~ต่อ Motion Sensor หรือ Roller Kit",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "หาก~คุณ~ใช้~อินเทอร์เฟซ~ไร้~สาย~ของ Norva โปรด~คลิก~ปุ่ม~เพื่อ~เลือก~อุปกรณ์",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "โปรด~เปิด~อินเทอร์เฟซ Vantage และ~เชื่อม~ต่อ~ผ่าน USB หรือ Trellis",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}


# German texts of the user interface and the game.
_GERMAN = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Nummer",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Name",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Startzeit",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Endzeit",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Aufnahmebeginn",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Messraten",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Modus",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Zeit",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Messreihe %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Keine Messreihe",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Experimentoptionen",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Neu",  # New
    "STR_FILE_MENU_OPEN":                                        "Öffnen",  # Open
    "STR_FILE_MENU_SAVE":                                        "Speichern",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Speichern unter",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Beenden",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Experiment öffnen",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Experiment speichern unter",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Öffnen",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Speichern",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Abbrechen",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Experimentwarnung",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Das Experiment wurde geändert. Möchten Sie die Änderungen speichern?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Speichern",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Verwerfen",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Drahtlose Verbindungen",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensor nicht gefunden",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Sensorverbindung verloren",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Drahtlose Schnittstelle wählen",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Drahtlose Schnittstelle auswählen",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Drahtlose Schnittstellen",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Verbinden",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Es wurde keine drahtlose Schnittstelle gefunden.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Journal-Schnappschuss aufnehmen",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Journal-Schnappschüsse anzeigen",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Journal-Schnappschüsse",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Schnappschuss in Datei speichern",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Schnappschuss drucken",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "In die Zwischenablage kopieren",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Schnappschuss löschen",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Nächster Schnappschuss",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Vorheriger Schnappschuss",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Zurzeit keine Schnappschüsse.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Schnappschuss speichern",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Teilen",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Schnappschüsse als HTML-Datei exportieren",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "In Datei exportieren",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Info und Einstellungen",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Über %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Sprache auswählen",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Version: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Hinweis: %1 muss neu gestartet werden, damit die neue Sprache wirksam wird.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Aufnehmen",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Stopp",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importieren",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importieren",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "In anderer App öffnen",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "In iTunes kopieren",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Gespeicherte Arbeiten",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Dokument erstellen",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Löschen",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopie",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Dokument auswählen",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Namenskonflikt",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Eine Datei mit diesem Namen ist bereits vorhanden. Bitte wählen Sie einen anderen Namen.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Aus iTunes importieren",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Ein Dokument mit diesem Namen ist bereits vorhanden. Bitte wählen Sie einen anderen Namen.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Schnappschüsse teilen",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Dokument importieren",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Dokument teilen",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Firmware-Version",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Firmware-Version der Schnittstelle",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Möchten Sie die Firmware jetzt aktualisieren?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Firmware-Aktualisierung",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Fortschritt der Firmware-Aktualisierung",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Firmware wird aktualisiert...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Die Firmware-Aktualisierung wurde abgebrochen.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Die Firmware-Aktualisierung ist fehlgeschlagen.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "%1 von Version %2.%3 auf %4.%5 aktualisieren?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "%1 auf Version %2.%3 aktualisieren?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Verbindung über Bluetooth nicht möglich.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "In gespeicherte Arbeiten kopieren",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "In das Journal kopieren",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Daten exportieren",  # Export Data
    "STR_DATA_SET":                                              "Datensatz",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Gespeicherte Arbeiten",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Exportierte Daten",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Journal-Schnappschüsse",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "In gespeicherte Arbeiten kopieren",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Firmware-Update",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Firmware-Update für das folgende angeschlossene Gerät gefunden:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Vorhandene Version: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Neueste Version: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Dies kann einige Minuten dauern.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Aktualisieren",  # Update
    "STR_TXT_FW_UPDATING":                                       "Firmware wird aktualisiert...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Bitte schalten Sie das Gerät nicht aus und trennen Sie es nicht.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Wird aktualisiert...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Firmware-Update",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Das Firmware-Update ist abgeschlossen.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Fehler",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Beim Aktualisieren der Firmware ist ein Fehler aufgetreten.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Verbindung wird hergestellt...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra-Dateien (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Unbenannt.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra-Dateien (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Punktzahl Position %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Punktzahl Geschwindigkeit %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Position %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Geschwindigkeit %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Neuen Benutzernamen eingeben",  # Enter New User Name
    "STR_RENAME_USER":                                           "Benutzernamen bearbeiten",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Name:",  # Name:
    "STR_NAME_FORMAT":                                           "Name: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Unbekannt",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Bestenliste für das ausgewählte Profil",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Name",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Punkte",  # Score
    "STR_RESET":                                                 "Zurücksetzen",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Bestenliste zurücksetzen",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Punkte",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Position oder Geschwindigkeit",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra-Zeit",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra-Fehler",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Neue Aktivität",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Beim Start einer neuen Aktivität werden alle eingegebenen Namen und aufgenommenen Daten gelöscht. Möchten Sie wirklich eine neue Aktivität starten?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Es wurde kein Motion Sensor gefunden. Bitte schließen Sie einen Motion Sensor oder ein Roller Kit an.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Verbindung zum Motion Sensor verloren. Bitte überprüfen Sie die Anschlüsse.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "An der drahtlosen Schnittstelle ist kein Motion Sensor angeschlossen.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Benutzer auswählen oder Namen bearbeiten",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Neuen Benutzer hinzufügen",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Positions- oder Geschwindigkeitsprofile auswählen",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Alle Profile anzeigen",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Wählen Sie eines der folgenden Profile:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Bestenliste für das ausgewählte Profil",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Der eingegebene Benutzername ist bereits vorhanden.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Daten in Textdatei exportieren",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "In Emberpad öffnen",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "In Norva Orrery öffnen",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Diagramm 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Daten als Textdatei teilen",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "In Emberpad teilen",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Verbindung zum Roller Kit verloren. Bitte überprüfen Sie die Anschlüsse.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Es wurde kein Sensor gefunden.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Bitte schließen Sie einen Motion Sensor oder ein Roller Kit an.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Wenn Sie eine drahtlose Norva-Schnittstelle verwenden, klicken Sie auf die Schaltfläche, um ein Gerät auszuwählen.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Bitte schalten Sie die Vantage-Schnittstelle ein und verbinden Sie sie über USB oder Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# French texts of the user interface and the game, for France and Canada.
_FRENCH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Numéro",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Nom",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Heure de début",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Heure de fin",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Début de l'enregistrement",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Fréquences",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Mode",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Temps",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Essai n° %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Aucun essai",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Options de l'expérience",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nouveau",  # New
    "STR_FILE_MENU_OPEN":                                        "Ouvrir",  # Open
    "STR_FILE_MENU_SAVE":                                        "Enregistrer",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Enregistrer sous",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Quitter",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Ouvrir une expérience",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Enregistrer l'expérience sous",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Ouverture",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Enregistrement",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Annuler",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Avertissement",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "L'expérience a été modifiée. Voulez-vous enregistrer les modifications ?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Enregistrer",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Ignorer",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Connexions sans fil",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Capteur introuvable",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Connexion au capteur perdue",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Choisir une interface sans fil",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Sélectionner une interface sans fil",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Interfaces sans fil",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Connecter",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Aucune interface sans fil n'a été trouvée.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Prendre un instantané pour le journal",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Afficher les instantanés du journal",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Instantanés du journal",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Enregistrer l'instantané dans un fichier",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Imprimer l'instantané",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Copier dans le presse-papiers",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Supprimer l'instantané",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Instantané suivant",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Instantané précédent",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Aucun instantané pour le moment.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Enregistrer l'instantané",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Partager",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Exporter les instantanés dans un fichier HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exporter dans un fichier",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Informations et paramètres",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "À propos de %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Choisir la langue",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Version : %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Remarque : %1 doit être redémarré pour que la nouvelle langue prenne effet.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Acquérir",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Arrêter",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importer",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importer",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Ouvrir dans une autre app",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Copier dans iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Travaux enregistrés",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Créer un document",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Supprimer",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Copie",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Sélectionnez un document",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Conflit de noms",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Un fichier portant ce nom existe déjà. Veuillez choisir un autre nom.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importer depuis iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Un document portant ce nom existe déjà. Veuillez choisir un autre nom.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Partager les instantanés",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importer un document",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Partager le document",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Version du micrologiciel",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Version du micrologiciel de l'interface",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Voulez-vous mettre à niveau le micrologiciel maintenant ?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Mise à niveau du micrologiciel",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Progression de la mise à niveau du micrologiciel",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Mise à niveau du micrologiciel...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "La mise à niveau du micrologiciel a été annulée.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "La mise à niveau du micrologiciel a échoué.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Mettre à niveau %1 de la version %2.%3 à la version %4.%5 ?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Mettre à niveau %1 vers la version %2.%3 ?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Impossible de se connecter par Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Copier dans les travaux enregistrés",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Copier dans le journal",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Exporter les données",  # Export Data
    "STR_DATA_SET":                                              "Série",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Travaux enregistrés",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Données exportées",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Instantanés du journal",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Copier dans les travaux enregistrés",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Mise à jour du micrologiciel",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Mise à jour du micrologiciel trouvée pour l'appareil connecté suivant :",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Version actuelle : %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Dernière version : %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Cela peut prendre plusieurs minutes.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Mettre à jour",  # Update
    "STR_TXT_FW_UPDATING":                                       "Mise à jour du micrologiciel...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Veuillez ne pas éteindre ni déconnecter l'appareil.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Mise à jour...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Mise à jour du micrologiciel",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "La mise à jour du micrologiciel est terminée.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Erreur",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Une erreur s'est produite lors de la mise à jour du micrologiciel.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Connexion...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Fichiers Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Sans titre.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Fichiers Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Score position %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Score vitesse %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Position %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Vitesse %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Entrez un nouveau nom d'utilisateur",  # Enter New User Name
    "STR_RENAME_USER":                                           "Modifier le nom d'utilisateur",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Nom :",  # Name:
    "STR_NAME_FORMAT":                                           "Nom : %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Inconnu",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Meilleurs scores du profil sélectionné",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Nom",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Score",  # Score
    "STR_RESET":                                                 "Réinitialiser",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Réinitialiser les meilleurs scores",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Score",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Position ou vitesse",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Temps Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Erreur Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nouvelle activité",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Commencer une nouvelle activité supprimera tous les noms saisis et toutes les données enregistrées. Voulez-vous vraiment commencer une nouvelle activité ?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Aucun Motion Sensor n'a été trouvé. Veuillez connecter un Motion Sensor ou un Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Communication perdue avec le Motion Sensor. Veuillez vérifier les connexions.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Aucun Motion Sensor n'est connecté à l'interface sans fil.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Choisir un utilisateur ou modifier le nom",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Ajouter un utilisateur",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Choisir des profils de position ou de vitesse",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Afficher tous les profils",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Choisissez l'un des profils ci-dessous :",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Meilleurs scores du profil sélectionné",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Le nom d'utilisateur saisi existe déjà.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Exporter les données dans un fichier texte",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Ouvrir dans Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Ouvrir dans Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Graphique 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Partager les données en fichier texte",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Partager dans Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Communication perdue avec le Roller Kit. Veuillez vérifier les connexions.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Aucun capteur n'a été trouvé.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Veuillez connecter un Motion Sensor ou un Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Si vous utilisez une interface sans fil Norva, cliquez sur le bouton pour choisir un appareil.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Veuillez allumer l'interface Vantage et la connecter par USB ou Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Spanish texts of the user interface and the game, for Spain, Mexico and
# Latin America.
_SPANISH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Número",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Nombre",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Hora de inicio",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Hora de fin",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Inicio de la grabación",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Frecuencias",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Modo",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Tiempo",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Serie #%1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Sin serie",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Opciones del experimento",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nuevo",  # New
    "STR_FILE_MENU_OPEN":                                        "Abrir",  # Open
    "STR_FILE_MENU_SAVE":                                        "Guardar",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Guardar como",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Salir",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Abrir experimento",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Guardar experimento como",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Abriendo",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Guardando",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Cancelar",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Advertencia del experimento",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "El experimento se ha modificado. ¿Desea guardar los cambios?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Guardar",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Descartar",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Conexiones inalámbricas",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensor no encontrado",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Conexión con el sensor perdida",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Elegir interfaz inalámbrica",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Seleccionar interfaz inalámbrica",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Interfaces inalámbricas",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Conectar",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "No se encontró ninguna interfaz inalámbrica.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Tomar instantánea para el diario",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Mostrar instantáneas del diario",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Instantáneas del diario",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Guardar instantánea en archivo",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Imprimir instantánea",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Copiar al portapapeles",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Eliminar instantánea",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Instantánea siguiente",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Instantánea anterior",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Actualmente no hay instantáneas.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Guardar instantánea",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Compartir",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Exportar instantáneas a archivo HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exportar a archivo",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Información y configuración",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Acerca de %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Seleccionar idioma",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Versión: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Nota: debe reiniciar %1 para que el nuevo idioma surta efecto.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Grabar",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Detener",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importar",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importar",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Abrir en otra aplicación",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Copiar a iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Trabajos guardados",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Crear documento",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Eliminar",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Copia",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Seleccione un documento",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Conflicto de nombres",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Ya existe un archivo con este nombre. Elija otro nombre.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importar desde iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Ya existe un documento con este nombre. Elija otro nombre.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Compartir instantáneas",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importar documento",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Compartir documento",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Versión del firmware",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Versión del firmware de la interfaz",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "¿Desea actualizar el firmware ahora?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Actualización del firmware",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Progreso de la actualización del firmware",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Actualizando el firmware...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Se canceló la actualización del firmware.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "La actualización del firmware falló.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "¿Actualizar %1 de la versión %2.%3 a la %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "¿Actualizar %1 a la versión %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "No se pudo conectar por Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Copiar a trabajos guardados",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Copiar al diario",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Exportar datos",  # Export Data
    "STR_DATA_SET":                                              "Serie",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Trabajos guardados",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Datos exportados",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Instantáneas del diario",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Copiar a trabajos guardados",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Actualización del firmware",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Se encontró una actualización del firmware para el siguiente dispositivo conectado:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Versión actual: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Versión más reciente: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Puede tardar varios minutos.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Actualizar",  # Update
    "STR_TXT_FW_UPDATING":                                       "Actualizando el firmware...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "No apague ni desconecte el dispositivo.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Actualizando...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Actualización del firmware",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "La actualización del firmware ha finalizado.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Error",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Se produjo un error al actualizar el firmware.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Conectando...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Archivos de Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Sin título.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Archivos de Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Puntuación de posición %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Puntuación de velocidad %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Posición %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Velocidad %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Introduzca un nuevo nombre de usuario",  # Enter New User Name
    "STR_RENAME_USER":                                           "Editar nombre de usuario",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Nombre:",  # Name:
    "STR_NAME_FORMAT":                                           "Nombre: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Desconocido",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Mejores puntuaciones del perfil seleccionado",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Nombre",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Puntuación",  # Score
    "STR_RESET":                                                 "Restablecer",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Restablecer mejores puntuaciones",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Puntuación",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Posición o velocidad",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Tiempo de Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Error de Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nueva actividad",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Al iniciar una nueva actividad se eliminarán todos los nombres introducidos y los datos grabados. ¿Seguro que desea iniciar una nueva actividad?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "No se encontró ningún Motion Sensor. Conecte un Motion Sensor o un Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Se perdió la comunicación con el Motion Sensor. Compruebe las conexiones.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "No hay ningún Motion Sensor conectado a la interfaz inalámbrica.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Seleccionar usuario o editar nombre",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Agregar usuario nuevo",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Seleccionar perfiles de posición o velocidad",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Ver todos los perfiles",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Seleccione uno de los perfiles siguientes:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Mejores puntuaciones del perfil seleccionado",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "El nombre de usuario introducido ya existe.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Exportar datos a archivo de texto",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Abrir en Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Abrir en Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Gráfica 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Compartir datos como archivo de texto",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Compartir en Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Se perdió la comunicación con el Roller Kit. Compruebe las conexiones.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "No se encontró ningún sensor.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Conecte un Motion Sensor o un Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Si utiliza una interfaz inalámbrica de Norva, haga clic en el botón para elegir un dispositivo.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Encienda la interfaz Vantage y conéctela por USB o Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Portuguese texts of the user interface and the game, as written in Brazil.
_PORTUGUESE_BRAZIL = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Número",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Nome",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Hora de início",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Hora de término",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Início da gravação",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Taxas",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Modo",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Tempo",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Ensaio nº %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Nenhum ensaio",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Opções do experimento",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Novo",  # New
    "STR_FILE_MENU_OPEN":                                        "Abrir",  # Open
    "STR_FILE_MENU_SAVE":                                        "Salvar",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Salvar como",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Sair",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Abrir experimento",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Salvar experimento como",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Abrindo",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Salvando",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Cancelar",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Aviso do experimento",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "O experimento foi modificado. Deseja salvar as alterações?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Salvar",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Descartar",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Conexões sem fio",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensor não encontrado",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Conexão com o sensor perdida",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Escolher interface sem fio",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Selecionar interface sem fio",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Interfaces sem fio",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Conectar",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Nenhuma interface sem fio foi encontrada.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Capturar instantâneo para o diário",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Mostrar instantâneos do diário",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Instantâneos do diário",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Salvar instantâneo em arquivo",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Imprimir instantâneo",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Copiar para a área de transferência",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Excluir instantâneo",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Próximo instantâneo",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Instantâneo anterior",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "No momento não há instantâneos.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Salvar instantâneo",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Compartilhar",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Exportar instantâneos para arquivo HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exportar para arquivo",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Informações e configurações",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Sobre o %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Selecionar idioma",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Versão: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Observação: é preciso reiniciar o %1 para que o novo idioma entre em vigor.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Gravar",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Parar",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importar",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importar",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Abrir em outro app",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Copiar para o iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Trabalhos salvos",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Criar documento",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Excluir",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Cópia",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Selecione um documento",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Conflito de nomes",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Já existe um arquivo com este nome. Escolha outro nome.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importar do iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Já existe um documento com este nome. Escolha outro nome.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Compartilhar instantâneos",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importar documento",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Compartilhar documento",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Versão do firmware",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Versão do firmware da interface",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Deseja atualizar o firmware agora?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Atualização do firmware",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Andamento da atualização do firmware",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Atualizando o firmware...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "A atualização do firmware foi cancelada.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "A atualização do firmware falhou.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Atualizar %1 da versão %2.%3 para a %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Atualizar %1 para a versão %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Não foi possível conectar via Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Copiar para trabalhos salvos",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Copiar para o diário",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Exportar dados",  # Export Data
    "STR_DATA_SET":                                              "Série",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Trabalhos salvos",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Dados exportados",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Instantâneos do diário",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Copiar para trabalhos salvos",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Atualização do firmware",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Foi encontrada uma atualização do firmware para o seguinte dispositivo conectado:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Versão atual: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Versão mais recente: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Isso pode levar alguns minutos.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Atualizar",  # Update
    "STR_TXT_FW_UPDATING":                                       "Atualizando o firmware...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Não desligue nem desconecte o dispositivo.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Atualizando...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Atualização do firmware",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "A atualização do firmware foi concluída.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Erro",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Ocorreu um erro ao atualizar o firmware.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Conectando...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Arquivos do Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Sem título.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Arquivos do Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Pontuação de posição %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Pontuação de velocidade %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Posição %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Velocidade %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Digite um novo nome de usuário",  # Enter New User Name
    "STR_RENAME_USER":                                           "Editar nome de usuário",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Nome:",  # Name:
    "STR_NAME_FORMAT":                                           "Nome: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Desconhecido",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Melhores pontuações do perfil selecionado",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Nome",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Pontuação",  # Score
    "STR_RESET":                                                 "Redefinir",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Redefinir melhores pontuações",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Pontuação",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Posição ou velocidade",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Tempo do Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Erro do Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nova atividade",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Iniciar uma nova atividade excluirá todos os nomes digitados e os dados gravados. Tem certeza de que deseja iniciar uma nova atividade?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Nenhum Motion Sensor foi encontrado. Conecte um Motion Sensor ou um Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Comunicação perdida com o Motion Sensor. Verifique as conexões.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Nenhum Motion Sensor está conectado à interface sem fio.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Selecionar usuário ou editar nome",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Adicionar novo usuário",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Selecionar perfis de posição ou velocidade",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Ver todos os perfis",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Selecione um dos perfis abaixo:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Melhores pontuações do perfil selecionado",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "O nome de usuário digitado já existe.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Exportar dados para arquivo de texto",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Abrir no Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Abrir no Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Gráfico 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Compartilhar dados como arquivo de texto",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Compartilhar no Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Comunicação perdida com o Roller Kit. Verifique as conexões.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Nenhum sensor foi encontrado.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Conecte um Motion Sensor ou um Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Se você estiver usando uma interface sem fio Norva, clique no botão para escolher um dispositivo.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Ligue a interface Vantage e conecte-a via USB ou Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Portugal: the Brazilian texts with the words and forms used in Portugal.
_PORTUGUESE_PORTUGAL = {
    **_PORTUGUESE_BRAZIL,
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Opções da experiência",  # Experiment Options
    "STR_FILE_MENU_SAVE":                                        "Guardar",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Guardar como",  # Save As
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Abrir experiência",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Guardar experiência como",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "A abrir",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "A guardar",  # Saving
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Aviso da experiência",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "A experiência foi modificada. Pretende guardar as alterações?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Guardar",  # Save
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Ligações sem fios",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Ligação ao sensor perdida",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Escolher interface sem fios",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Selecionar interface sem fios",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Interfaces sem fios",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Ligar",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Não foi encontrada nenhuma interface sem fios.",  # No wireless interface was found.
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Guardar instantâneo em ficheiro",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Copiar para a área de transferência",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Eliminar instantâneo",  # Delete Snapshot
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Guardar instantâneo",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Partilhar",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Exportar instantâneos para ficheiro HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exportar para ficheiro",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Informações e definições",  # Info and Settings
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Nota: é necessário reiniciar o %1 para que o novo idioma entre em vigor.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Abrir noutra aplicação",  # Open in Another App
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Trabalhos guardados",  # Saved Work
    "STR_DOCUMENT_VIEWER_DELETE":                                "Eliminar",  # Delete
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Já existe um ficheiro com este nome. Escolha outro nome.",  # A file with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Partilhar instantâneos",  # Share Snapshots
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Partilhar documento",  # Share Document
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Pretende atualizar o firmware agora?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "A atualizar o firmware...",  # Upgrading firmware...
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Não foi possível ligar por Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Copiar para trabalhos guardados",  # Copy to Saved Work
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Trabalhos guardados",  # Saved Work
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Copiar para trabalhos guardados",  # Copy to Saved Work
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Foi encontrada uma atualização do firmware para o seguinte dispositivo ligado:",  # Firmware update found for the following connected device:
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Isto pode demorar alguns minutos.",  # It might take several minutes.
    "STR_TXT_FW_UPDATING":                                       "A atualizar o firmware...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Não desligue o dispositivo nem o retire.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "A atualizar...",  # Updating...
    "STR_CONNECTING_TO_INTERFACE":                               "A ligar...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Ficheiros do Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_OPEN_EXPERIMENT_FILES":                                 "Ficheiros do Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_USER_NAME_PROMPT":                                      "Introduza um novo nome de utilizador",  # Enter New User Name
    "STR_RENAME_USER":                                           "Editar nome de utilizador",  # Edit User Name
    "STR_NEW_ACTIVITY_WARNING":                                  "Iniciar uma nova atividade eliminará todos os nomes introduzidos e os dados gravados. Tem a certeza de que pretende iniciar uma nova atividade?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Não foi encontrado nenhum Motion Sensor. Ligue um Motion Sensor ou um Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Comunicação perdida com o Motion Sensor. Verifique as ligações.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Nenhum Motion Sensor está ligado à interface sem fios.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Selecionar utilizador ou editar nome",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Adicionar novo utilizador",  # Add New User
    "STR_NAME_ALREADY_EXISTS":                                   "O nome de utilizador introduzido já existe.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Exportar dados para ficheiro de texto",  # Export Data to Text File
    "STR_SHARE_DATA_AS_CVS":                                     "Partilhar dados como ficheiro de texto",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Partilhar no Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Comunicação perdida com o Roller Kit. Verifique as ligações.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Não foi encontrado nenhum sensor.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Ligue um Motion Sensor ou um Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Se estiver a utilizar uma interface sem fios Norva, clique no botão para escolher um dispositivo.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Ligue a interface Vantage e conecte-a por USB ou Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Italian texts of the user interface and the game.
_ITALIAN = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Numero",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Nome",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Ora di inizio",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Ora di fine",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Inizio registrazione",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Frequenze",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Modalità",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Tempo",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Prova n. %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Nessuna prova",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Opzioni esperimento",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nuovo",  # New
    "STR_FILE_MENU_OPEN":                                        "Apri",  # Open
    "STR_FILE_MENU_SAVE":                                        "Salva",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Salva con nome",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Esci",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Apri esperimento",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Salva esperimento con nome",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Apertura",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Salvataggio",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Annulla",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Avviso esperimento",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "L'esperimento è stato modificato. Salvare le modifiche?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Salva",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Ignora",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Connessioni wireless",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensore non trovato",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Connessione al sensore persa",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Scegli interfaccia wireless",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Seleziona interfaccia wireless",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Interfacce wireless",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Connetti",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Nessuna interfaccia wireless trovata.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Scatta istantanea per il diario",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Mostra istantanee del diario",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Istantanee del diario",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Salva istantanea su file",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Stampa istantanea",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Copia negli appunti",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Elimina istantanea",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Istantanea successiva",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Istantanea precedente",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Al momento non ci sono istantanee.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Salva istantanea",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Condividi",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Esporta istantanee in un file HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Esporta su file",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Informazioni e impostazioni",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Informazioni su %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Seleziona lingua",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Versione: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Nota: è necessario riavviare %1 perché la nuova lingua abbia effetto.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Registra",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Arresta",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importa",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importa",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Apri in un'altra app",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Copia in iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Lavori salvati",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Crea documento",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Elimina",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Copia",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Seleziona un documento",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Conflitto di nomi",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Esiste già un file con questo nome. Scegliere un altro nome.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importa da iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Esiste già un documento con questo nome. Scegliere un altro nome.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Condividi istantanee",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importa documento",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Condividi documento",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Versione firmware",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Versione firmware dell'interfaccia",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Aggiornare il firmware adesso?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Aggiornamento firmware",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Avanzamento aggiornamento firmware",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Aggiornamento del firmware in corso...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "L'aggiornamento del firmware è stato annullato.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "L'aggiornamento del firmware non è riuscito.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Aggiornare %1 dalla versione %2.%3 alla %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Aggiornare %1 alla versione %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Impossibile connettersi tramite Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Copia nei lavori salvati",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Copia nel diario",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Esporta dati",  # Export Data
    "STR_DATA_SET":                                              "Serie",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Lavori salvati",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Dati esportati",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Istantanee del diario",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Copia nei lavori salvati",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Aggiornamento firmware",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Trovato un aggiornamento firmware per il seguente dispositivo connesso:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Versione attuale: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Ultima versione: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "L'operazione può richiedere alcuni minuti.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Aggiorna",  # Update
    "STR_TXT_FW_UPDATING":                                       "Aggiornamento del firmware in corso...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Non spegnere né scollegare il dispositivo.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Aggiornamento in corso...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Aggiornamento firmware",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "L'aggiornamento del firmware è stato completato.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Errore",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Si è verificato un errore durante l'aggiornamento del firmware.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Connessione in corso...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "File di Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Senza titolo.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "File di Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Punteggio posizione %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Punteggio velocità %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Posizione %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Velocità %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Inserisci un nuovo nome utente",  # Enter New User Name
    "STR_RENAME_USER":                                           "Modifica nome utente",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Nome:",  # Name:
    "STR_NAME_FORMAT":                                           "Nome: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Sconosciuto",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Punteggi migliori per il profilo selezionato",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Nome",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Punteggio",  # Score
    "STR_RESET":                                                 "Azzera",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Azzera punteggi migliori",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Punteggio",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Posizione o velocità",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Tempo Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Errore di Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nuova attività",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Avviando una nuova attività verranno eliminati tutti i nomi inseriti e i dati registrati. Avviare davvero una nuova attività?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Nessun Motion Sensor trovato. Collegare un Motion Sensor o un Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Comunicazione con il Motion Sensor persa. Controllare i collegamenti.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Nessun Motion Sensor è collegato all'interfaccia wireless.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Seleziona utente o modifica nome",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Aggiungi nuovo utente",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Seleziona profili di posizione o velocità",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Visualizza tutti i profili",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Seleziona uno dei profili seguenti:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Punteggi migliori per il profilo selezionato",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Il nome utente inserito esiste già.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Esporta dati in un file di testo",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Apri in Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Apri in Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Grafico 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Condividi dati come file di testo",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Condividi in Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Comunicazione con il Roller Kit persa. Controllare i collegamenti.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Nessun sensore trovato.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Collegare un Motion Sensor o un Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Se si utilizza un'interfaccia wireless Norva, fare clic sul pulsante per scegliere un dispositivo.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Accendere l'interfaccia Vantage e collegarla tramite USB o Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Dutch texts of the user interface and the game.
_DUTCH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Nummer",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Naam",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Starttijd",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Stoptijd",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Begin opname",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Meetfrequenties",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Modus",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Tijd",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Meting %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Geen meting",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Experimentopties",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nieuw",  # New
    "STR_FILE_MENU_OPEN":                                        "Openen",  # Open
    "STR_FILE_MENU_SAVE":                                        "Opslaan",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Opslaan als",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Afsluiten",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Experiment openen",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Experiment opslaan als",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Openen",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Opslaan",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Annuleren",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Waarschuwing",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Het experiment is gewijzigd. Wilt u de wijzigingen opslaan?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Opslaan",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Negeren",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Draadloze verbindingen",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensor niet gevonden",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Verbinding met sensor verbroken",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Draadloze interface kiezen",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Draadloze interface selecteren",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Draadloze interfaces",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Verbinden",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Er is geen draadloze interface gevonden.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Momentopname voor logboek maken",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Momentopnamen in logboek tonen",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Momentopnamen in logboek",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Momentopname opslaan als bestand",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Momentopname afdrukken",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopiëren naar klembord",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Momentopname verwijderen",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Volgende momentopname",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Vorige momentopname",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Er zijn nog geen momentopnamen.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Momentopname opslaan",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Delen",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Momentopnamen exporteren naar HTML-bestand",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exporteren naar bestand",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Info en instellingen",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Over %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Taal selecteren",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Versie: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Opmerking: %1 moet opnieuw worden gestart om de nieuwe taal te gebruiken.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Opnemen",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Stoppen",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importeren",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importeren",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Openen in andere app",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopiëren naar iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Opgeslagen werk",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Document maken",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Verwijderen",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopie",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Selecteer een document",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Naamconflict",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Er bestaat al een bestand met deze naam. Kies een andere naam.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importeren uit iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Er bestaat al een document met deze naam. Kies een andere naam.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Momentopnamen delen",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Document importeren",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Document delen",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Firmwareversie",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Firmwareversie van de interface",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Wilt u de firmware nu bijwerken?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Firmware-upgrade",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Voortgang firmware-upgrade",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Firmware wordt bijgewerkt...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "De firmware-upgrade is geannuleerd.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "De firmware-upgrade is mislukt.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "%1 bijwerken van versie %2.%3 naar %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "%1 bijwerken naar versie %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Kan geen verbinding maken via Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopiëren naar opgeslagen werk",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopiëren naar logboek",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Gegevens exporteren",  # Export Data
    "STR_DATA_SET":                                              "Reeks",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Opgeslagen werk",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Geëxporteerde gegevens",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Momentopnamen in logboek",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopiëren naar opgeslagen werk",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Firmware-update",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Firmware-update gevonden voor het volgende aangesloten apparaat:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Huidige versie: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Nieuwste versie: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Dit kan enkele minuten duren.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Bijwerken",  # Update
    "STR_TXT_FW_UPDATING":                                       "Firmware wordt bijgewerkt...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Schakel het apparaat niet uit en koppel het niet los.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Bezig met bijwerken...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Firmware-update",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "De firmware-update is voltooid.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Fout",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Er is een fout opgetreden bij het bijwerken van de firmware.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Verbinden...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra-bestanden (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Naamloos.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra-bestanden (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Score positie %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Score snelheid %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Positie %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Snelheid %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Nieuwe gebruikersnaam invoeren",  # Enter New User Name
    "STR_RENAME_USER":                                           "Gebruikersnaam bewerken",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Naam:",  # Name:
    "STR_NAME_FORMAT":                                           "Naam: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Onbekend",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Hoogste scores voor het geselecteerde profiel",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Naam",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Score",  # Score
    "STR_RESET":                                                 "Opnieuw instellen",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Hoogste scores wissen",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Score",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Positie of snelheid",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra-tijd",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra-fout",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nieuwe activiteit",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Bij het starten van een nieuwe activiteit worden alle ingevoerde namen en opgenomen gegevens verwijderd. Weet u zeker dat u een nieuwe activiteit wilt starten?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Er is geen Motion Sensor gevonden. Sluit een Motion Sensor of Roller Kit aan.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Communicatie met de Motion Sensor verbroken. Controleer de aansluitingen.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Er is geen Motion Sensor aangesloten op de draadloze interface.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Gebruiker selecteren of naam bewerken",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Nieuwe gebruiker toevoegen",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Positie- of snelheidsprofielen selecteren",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Alle profielen weergeven",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Selecteer een van de onderstaande profielen:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Hoogste scores voor het geselecteerde profiel",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "De ingevoerde gebruikersnaam bestaat al.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Gegevens exporteren naar tekstbestand",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Openen in Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Openen in Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Grafiek 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Gegevens delen als tekstbestand",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Delen in Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Communicatie met de Roller Kit verbroken. Controleer de aansluitingen.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Er is geen sensor gevonden.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Sluit een Motion Sensor of Roller Kit aan.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Gebruikt u een draadloze Norva-interface, klik dan op de knop om een apparaat te kiezen.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Zet de Vantage-interface aan en verbind deze via USB of Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Russian texts of the user interface and the game.
_RUSSIAN = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Номер",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Имя",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Время начала",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Время окончания",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Начало записи",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Частоты",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Режим",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Время",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Серия №%1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Нет серии",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Параметры эксперимента",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Создать",  # New
    "STR_FILE_MENU_OPEN":                                        "Открыть",  # Open
    "STR_FILE_MENU_SAVE":                                        "Сохранить",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Сохранить как",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Выход",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Открыть эксперимент",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Сохранить эксперимент как",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Открытие",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Сохранение",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Отмена",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Предупреждение",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Эксперимент изменён. Сохранить изменения?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Сохранить",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Не сохранять",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Беспроводные подключения",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Датчик не найден",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Связь с датчиком потеряна",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Выбрать беспроводной интерфейс",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Выбор беспроводного интерфейса",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Беспроводные интерфейсы",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Подключить",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Беспроводной интерфейс не найден.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Сделать снимок в журнал",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Показать снимки журнала",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Снимки журнала",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Сохранить снимок в файл",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Печать снимка",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Копировать в буфер обмена",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Удалить снимок",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Следующий снимок",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Предыдущий снимок",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Снимков пока нет.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Сохранить снимок",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Поделиться",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Экспортировать снимки в файл HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Экспорт в файл",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Сведения и настройки",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "О программе %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Выбрать язык",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Версия: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Примечание: чтобы новый язык вступил в силу, перезапустите %1.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Запись",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Стоп",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Импорт",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Импортировать",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Открыть в другом приложении",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Копировать в iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Сохранённые работы",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Создать документ",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Удалить",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Копия",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Выберите документ",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Конфликт имён",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Файл с таким именем уже существует. Выберите другое имя.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Импорт из iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Документ с таким именем уже существует. Выберите другое имя.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Поделиться снимками",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Импорт документа",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Поделиться документом",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Версия прошивки",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Версия прошивки интерфейса",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Обновить прошивку сейчас?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Обновление прошивки",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Ход обновления прошивки",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Обновление прошивки...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Обновление прошивки отменено.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Не удалось обновить прошивку.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Обновить %1 с версии %2.%3 до %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Обновить %1 до версии %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Не удалось подключиться по Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Копировать в сохранённые работы",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Копировать в журнал",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Экспорт данных",  # Export Data
    "STR_DATA_SET":                                              "Серия",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Сохранённые работы",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Экспортированные данные",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Снимки журнала",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Копировать в сохранённые работы",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Обновление прошивки",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Найдено обновление прошивки для следующего подключённого устройства:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Текущая версия: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Последняя версия: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Это может занять несколько минут.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Обновить",  # Update
    "STR_TXT_FW_UPDATING":                                       "Обновление прошивки...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Не выключайте и не отсоединяйте устройство.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Обновление...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Обновление прошивки",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Обновление прошивки завершено.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Ошибка",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "При обновлении прошивки произошла ошибка.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Подключение...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Файлы Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Без имени.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Файлы Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Баллы: положение %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Баллы: скорость %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Положение %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Скорость %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Введите новое имя пользователя",  # Enter New User Name
    "STR_RENAME_USER":                                           "Изменить имя пользователя",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Имя:",  # Name:
    "STR_NAME_FORMAT":                                           "Имя: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Неизвестный",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Лучшие результаты для выбранного профиля",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Имя",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Баллы",  # Score
    "STR_RESET":                                                 "Сбросить",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Сбросить лучшие результаты",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Баллы",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Положение или скорость",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Время Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Ошибка Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Новое задание",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "При запуске нового задания будут удалены все введённые имена и записанные данные. Вы действительно хотите начать новое задание?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Motion Sensor не найден. Подключите Motion Sensor или Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Связь с Motion Sensor потеряна. Проверьте подключения.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "К беспроводному интерфейсу не подключён Motion Sensor.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Выбрать пользователя или изменить имя",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Добавить пользователя",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Выбрать профили положения или скорости",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Все профили",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Выберите один из профилей ниже:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Лучшие результаты для выбранного профиля",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Пользователь с таким именем уже существует.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Экспорт данных в текстовый файл",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Открыть в Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Открыть в Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "График 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Поделиться данными в виде текстового файла",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Поделиться в Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Связь с Roller Kit потеряна. Проверьте подключения.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Датчик не найден.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Подключите Motion Sensor или Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Если вы используете беспроводной интерфейс Norva, нажмите кнопку, чтобы выбрать устройство.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Включите интерфейс Vantage и подключите его по USB или Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Simplified Chinese texts of the user interface and the game.
_CHINESE_SIMPLIFIED = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "编号",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "名称",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "开始时间",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "停止时间",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "记录开始",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "采样率",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "模式",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "时间",  # Time
    "STR_FORMAT_RUN_NAME":                                       "第 %1 次实验",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "无实验",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "实验选项",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "新建",  # New
    "STR_FILE_MENU_OPEN":                                        "打开",  # Open
    "STR_FILE_MENU_SAVE":                                        "保存",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "另存为",  # Save As
    "STR_FILE_MENU_QUIT":                                        "退出",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "打开实验",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "实验另存为",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "正在打开",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "正在保存",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "取消",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "实验警告",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "实验已被修改。是否保存更改？",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "保存",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "放弃",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "无线连接",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "未找到传感器",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "传感器连接已断开",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "选择无线接口",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "选择无线接口",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "无线接口",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "连接",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "未找到无线接口。",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "拍摄日志快照",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "显示日志快照",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "日志快照",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "将快照保存到文件",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "打印快照",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "复制到剪贴板",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "删除快照",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "下一张快照",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "上一张快照",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "目前没有快照。",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "保存快照",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "共享",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "将快照导出为 HTML 文件",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "导出到文件",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "信息和设置",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "关于 %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "选择语言",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "版本：%1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "注意：必须重新启动 %1，新语言才能生效。",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "记录",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "停止",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "导入",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "导入",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "在其他应用中打开",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "复制到 iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "已保存的作品",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "创建文档",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "删除",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "副本",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "选择文档",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "名称冲突",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "已存在同名文件。请选择其他名称。",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "从 iTunes 导入",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "已存在同名文档。请选择其他名称。",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "共享快照",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "导入文档",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "共享文档",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "固件版本",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "接口固件版本",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "是否立即升级固件？",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "固件升级",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "固件升级进度",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "正在升级固件...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "固件升级已取消。",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "固件升级失败。",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "将 %1 从版本 %2.%3 升级到 %4.%5？",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "将 %1 升级到版本 %2.%3？",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "无法通过蓝牙连接。",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "复制到已保存的作品",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "复制到日志",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "导出数据",  # Export Data
    "STR_DATA_SET":                                              "数据组",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "已保存的作品",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "导出的数据",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "日志快照",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "复制到已保存的作品",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "固件更新",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "发现以下已连接设备的固件更新：",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "现有版本：%1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "最新版本：%1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "这可能需要几分钟。",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "更新",  # Update
    "STR_TXT_FW_UPDATING":                                       "正在更新固件...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "请勿关闭设备电源或断开设备连接。",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "正在更新...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "固件更新",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "固件更新已完成。",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "错误",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "更新固件时出错。",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "正在连接...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra 文件 (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "未命名.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra 文件 (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "位置 %1 得分",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "速度 %1 得分",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "位置 %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "速度 %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "输入新用户名",  # Enter New User Name
    "STR_RENAME_USER":                                           "编辑用户名",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "名称：",  # Name:
    "STR_NAME_FORMAT":                                           "名称：%1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "未知",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "所选曲线的最高分",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "名称",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "得分",  # Score
    "STR_RESET":                                                 "重置",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "重置最高分",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "得分",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "位置或速度",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra 时间",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra 错误",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "新活动",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "开始新活动将删除所有已输入的名称和已记录的数据。确定要开始新活动吗？",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "未找到 Motion Sensor。请连接 Motion Sensor 或 Roller Kit。",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "与 Motion Sensor 的通信已中断。请检查连接。",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "无线接口上未连接 Motion Sensor。",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "选择用户或编辑名称",  # Select User or Edit Name
    "STR_ADD_USER":                                              "添加新用户",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "选择位置或速度曲线",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "查看所有曲线",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "请从下列曲线中选择一个：",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "所选曲线的最高分",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "您输入的用户名已存在。",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "将数据导出为文本文件",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "在 Emberpad 中打开",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "在 Norva Orrery 中打开",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "图表 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "以文本文件形式共享数据",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "在 Emberpad 中共享",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "与 Roller Kit 的通信已中断。请检查连接。",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "未找到传感器。",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "请连接 Motion Sensor 或 Roller Kit。",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "如果您使用的是 Norva 无线接口，请单击按钮选择设备。",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "请打开 Vantage 接口电源，并通过 USB 或 Trellis 连接。",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Traditional Chinese texts of the user interface and the game.
_CHINESE_TRADITIONAL = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "編號",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "名稱",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "開始時間",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "停止時間",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "記錄開始",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "取樣率",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "模式",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "時間",  # Time
    "STR_FORMAT_RUN_NAME":                                       "第 %1 次實驗",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "無實驗",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "實驗選項",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "開新檔案",  # New
    "STR_FILE_MENU_OPEN":                                        "開啟",  # Open
    "STR_FILE_MENU_SAVE":                                        "儲存",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "另存新檔",  # Save As
    "STR_FILE_MENU_QUIT":                                        "結束",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "開啟實驗",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "實驗另存新檔",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "正在開啟",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "正在儲存",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "取消",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "實驗警告",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "實驗已修改。是否要儲存變更？",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "儲存",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "捨棄",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "無線連線",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "找不到感測器",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "感測器連線中斷",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "選擇無線介面",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "選取無線介面",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "無線介面",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "連線",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "找不到無線介面。",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "拍攝日誌快照",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "顯示日誌快照",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "日誌快照",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "將快照儲存為檔案",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "列印快照",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "複製到剪貼簿",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "刪除快照",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "下一張快照",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "上一張快照",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "目前沒有快照。",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "儲存快照",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "分享",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "將快照匯出為 HTML 檔案",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "匯出為檔案",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "資訊與設定",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "關於 %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "選擇語言",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "版本：%1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "注意：必須重新啟動 %1，新語言才會生效。",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "記錄",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "停止",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "匯入",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "匯入",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "在其他應用程式中開啟",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "複製到 iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "已儲存的作品",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "建立文件",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "刪除",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "複本",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "選取文件",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "名稱衝突",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "已有相同名稱的檔案。請選擇其他名稱。",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "從 iTunes 匯入",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "已有相同名稱的文件。請選擇其他名稱。",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "分享快照",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "匯入文件",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "分享文件",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "韌體版本",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "介面韌體版本",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "是否要立即升級韌體？",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "韌體升級",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "韌體升級進度",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "正在升級韌體...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "韌體升級已取消。",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "韌體升級失敗。",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "將 %1 從版本 %2.%3 升級至 %4.%5？",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "將 %1 升級至版本 %2.%3？",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "無法透過藍牙連線。",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "複製到已儲存的作品",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "複製到日誌",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "匯出資料",  # Export Data
    "STR_DATA_SET":                                              "資料組",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "已儲存的作品",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "匯出的資料",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "日誌快照",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "複製到已儲存的作品",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "韌體更新",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "找到下列已連線裝置的韌體更新：",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "目前版本：%1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "最新版本：%1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "這可能需要幾分鐘。",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "更新",  # Update
    "STR_TXT_FW_UPDATING":                                       "正在更新韌體...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "請勿關閉裝置電源或中斷裝置連線。",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "正在更新...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "韌體更新",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "韌體更新已完成。",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "錯誤",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "更新韌體時發生錯誤。",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "正在連線...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra 檔案 (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "未命名.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra 檔案 (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "位置 %1 分數",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "速度 %1 分數",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "位置 %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "速度 %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "輸入新的使用者名稱",  # Enter New User Name
    "STR_RENAME_USER":                                           "編輯使用者名稱",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "名稱：",  # Name:
    "STR_NAME_FORMAT":                                           "名稱：%1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "未知",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "所選曲線的最高分",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "名稱",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "分數",  # Score
    "STR_RESET":                                                 "重設",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "重設最高分",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "分數",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "位置或速度",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra 時間",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra 錯誤",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "新活動",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "開始新活動將刪除所有已輸入的名稱和已記錄的資料。確定要開始新活動嗎？",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "找不到 Motion Sensor。請連接 Motion Sensor 或 Roller Kit。",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "與 Motion Sensor 的通訊已中斷。請檢查連接。",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "無線介面上沒有連接 Motion Sensor。",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "選擇使用者或編輯名稱",  # Select User or Edit Name
    "STR_ADD_USER":                                              "新增使用者",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "選擇位置或速度曲線",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "檢視所有曲線",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "請從下列曲線中選擇一個：",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "所選曲線的最高分",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "您輸入的使用者名稱已存在。",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "將資料匯出為文字檔",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "在 Emberpad 中開啟",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "在 Norva Orrery 中開啟",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "圖表 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "以文字檔分享資料",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "在 Emberpad 中分享",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "與 Roller Kit 的通訊已中斷。請檢查連接。",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "找不到感測器。",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "請連接 Motion Sensor 或 Roller Kit。",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "如果您使用 Norva 無線介面，請按一下按鈕選擇裝置。",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "請開啟 Vantage 介面電源，並透過 USB 或 Trellis 連接。",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Japanese texts of the user interface and the game.
_JAPANESE = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "番号",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "名前",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "開始時刻",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "停止時刻",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "記録開始",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "サンプリングレート",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "モード",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "時間",  # Time
    "STR_FORMAT_RUN_NAME":                                       "ラン %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "ランなし",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "実験のオプション",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "新規",  # New
    "STR_FILE_MENU_OPEN":                                        "開く",  # Open
    "STR_FILE_MENU_SAVE":                                        "保存",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "名前を付けて保存",  # Save As
    "STR_FILE_MENU_QUIT":                                        "終了",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "実験を開く",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "実験に名前を付けて保存",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "開いています",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "保存しています",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "キャンセル",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "実験の警告",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "実験が変更されています。変更を保存しますか?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "保存",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "破棄",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "ワイヤレス接続",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "センサーが見つかりません",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "センサーとの接続が切れました",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "ワイヤレスインターフェイスを選ぶ",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "ワイヤレスインターフェイスの選択",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "ワイヤレスインターフェイス",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "接続",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "ワイヤレスインターフェイスが見つかりませんでした。",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "ジャーナルのスナップショットを撮る",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "ジャーナルのスナップショットを表示",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "ジャーナルのスナップショット",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "スナップショットをファイルに保存",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "スナップショットを印刷",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "クリップボードにコピー",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "スナップショットを削除",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "次のスナップショット",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "前のスナップショット",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "現在スナップショットはありません。",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "スナップショットを保存",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "共有",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "スナップショットを HTML ファイルにエクスポート",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "ファイルにエクスポート",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "情報と設定",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "%1 について",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "言語の選択",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "バージョン: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "注意: 新しい言語を有効にするには %1 を再起動する必要があります。",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "記録",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "停止",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "インポート",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "インポート",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "他のアプリで開く",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "iTunes にコピー",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "保存した作品",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "ドキュメントを作成",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "削除",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "コピー",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "ドキュメントを選択してください",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "名前の競合",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "この名前のファイルは既に存在します。別の名前を選んでください。",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "iTunes からインポート",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "この名前のドキュメントは既に存在します。別の名前を選んでください。",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "スナップショットを共有",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "ドキュメントをインポート",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "ドキュメントを共有",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "ファームウェアのバージョン",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "インターフェイスのファームウェアのバージョン",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "今すぐファームウェアをアップグレードしますか?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "ファームウェアのアップグレード",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "ファームウェアのアップグレードの進行状況",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "ファームウェアをアップグレードしています...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "ファームウェアのアップグレードはキャンセルされました。",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "ファームウェアのアップグレードに失敗しました。",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "%1 をバージョン %2.%3 から %4.%5 にアップグレードしますか?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "%1 をバージョン %2.%3 にアップグレードしますか?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Bluetooth で接続できません。",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "保存した作品にコピー",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "ジャーナルにコピー",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "データのエクスポート",  # Export Data
    "STR_DATA_SET":                                              "セット",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "保存した作品",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "エクスポートしたデータ",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "ジャーナルのスナップショット",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "保存した作品にコピー",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "ファームウェアの更新",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "次の接続済みデバイスのファームウェア更新が見つかりました:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "現在のバージョン: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "最新のバージョン: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "数分かかる場合があります。",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "更新",  # Update
    "STR_TXT_FW_UPDATING":                                       "ファームウェアを更新しています...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "デバイスの電源を切ったり、接続を外したりしないでください。",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "更新しています...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "ファームウェアの更新",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "ファームウェアの更新が完了しました。",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "エラー",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "ファームウェアの更新中にエラーが発生しました。",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "接続しています...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra ファイル (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "無題.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra ファイル (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "位置 %1 のスコア",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "速度 %1 のスコア",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "位置 %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "速度 %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "新しいユーザー名を入力",  # Enter New User Name
    "STR_RENAME_USER":                                           "ユーザー名を編集",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "名前:",  # Name:
    "STR_NAME_FORMAT":                                           "名前: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "不明",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "選択したプロファイルのハイスコア",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "名前",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "スコア",  # Score
    "STR_RESET":                                                 "リセット",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "ハイスコアをリセット",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "スコア",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "位置または速度",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra の時間",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra のエラー",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "新しいアクティビティ",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "新しいアクティビティを始めると、入力した名前と記録したデータがすべて削除されます。新しいアクティビティを始めてもよろしいですか?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Motion Sensor が見つかりませんでした。Motion Sensor または Roller Kit を接続してください。",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Motion Sensor との通信が切れました。接続を確認してください。",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "ワイヤレスインターフェイスに Motion Sensor が接続されていません。",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "ユーザーの選択または名前の編集",  # Select User or Edit Name
    "STR_ADD_USER":                                              "新しいユーザーを追加",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "位置または速度のプロファイルを選択",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "すべてのプロファイルを表示",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "次のプロファイルから 1 つ選んでください:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "選択したプロファイルのハイスコア",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "入力したユーザー名は既に存在します。",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "データをテキストファイルにエクスポート",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Emberpad で開く",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Norva Orrery で開く",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "グラフ 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "データをテキストファイルとして共有",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Emberpad で共有",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Roller Kit との通信が切れました。接続を確認してください。",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "センサーが見つかりませんでした。",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Motion Sensor または Roller Kit を接続してください。",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Norva のワイヤレスインターフェイスを使っている場合は、ボタンをクリックしてデバイスを選んでください。",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Vantage インターフェイスの電源を入れ、USB または Trellis で接続してください。",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Korean texts of the user interface and the game.
_KOREAN = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "번호",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "이름",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "시작 시간",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "정지 시간",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "기록 시작",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "샘플링 속도",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "모드",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "시간",  # Time
    "STR_FORMAT_RUN_NAME":                                       "측정 %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "측정 없음",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "실험 옵션",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "새로 만들기",  # New
    "STR_FILE_MENU_OPEN":                                        "열기",  # Open
    "STR_FILE_MENU_SAVE":                                        "저장",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "다른 이름으로 저장",  # Save As
    "STR_FILE_MENU_QUIT":                                        "끝내기",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "실험 열기",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "다른 이름으로 실험 저장",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "여는 중",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "저장 중",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "취소",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "실험 경고",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "실험이 수정되었습니다. 변경 내용을 저장하시겠습니까?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "저장",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "버리기",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "무선 연결",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "센서를 찾을 수 없음",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "센서 연결 끊김",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "무선 인터페이스 선택",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "무선 인터페이스 선택",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "무선 인터페이스",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "연결",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "무선 인터페이스를 찾지 못했습니다.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "저널 스냅숏 찍기",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "저널 스냅숏 보기",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "저널 스냅숏",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "스냅숏을 파일로 저장",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "스냅숏 인쇄",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "클립보드에 복사",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "스냅숏 삭제",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "다음 스냅숏",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "이전 스냅숏",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "현재 스냅숏이 없습니다.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "스냅숏 저장",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "공유",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "스냅숏을 HTML 파일로 내보내기",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "파일로 내보내기",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "정보 및 설정",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "%1 정보",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "언어 선택",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "버전: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "참고: 새 언어를 적용하려면 %1을(를) 다시 시작해야 합니다.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "기록",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "정지",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "가져오기",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "가져오기",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "다른 앱에서 열기",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "iTunes로 복사",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "저장된 작업",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "문서 만들기",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "삭제",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "사본",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "문서를 선택하십시오",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "이름 충돌",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "같은 이름의 파일이 이미 있습니다. 다른 이름을 선택하십시오.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "iTunes에서 가져오기",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "같은 이름의 문서가 이미 있습니다. 다른 이름을 선택하십시오.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "스냅숏 공유",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "문서 가져오기",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "문서 공유",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "펌웨어 버전",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "인터페이스 펌웨어 버전",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "지금 펌웨어를 업그레이드하시겠습니까?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "펌웨어 업그레이드",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "펌웨어 업그레이드 진행 상황",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "펌웨어 업그레이드 중...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "펌웨어 업그레이드가 취소되었습니다.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "펌웨어 업그레이드에 실패했습니다.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "%1을(를) 버전 %2.%3에서 %4.%5(으)로 업그레이드하시겠습니까?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "%1을(를) 버전 %2.%3(으)로 업그레이드하시겠습니까?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Bluetooth로 연결할 수 없습니다.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "저장된 작업으로 복사",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "저널로 복사",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "데이터 내보내기",  # Export Data
    "STR_DATA_SET":                                              "세트",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "저장된 작업",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "내보낸 데이터",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "저널 스냅숏",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "저장된 작업으로 복사",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "펌웨어 업데이트",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "다음 연결된 장치의 펌웨어 업데이트를 찾았습니다:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "현재 버전: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "최신 버전: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "몇 분 정도 걸릴 수 있습니다.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "업데이트",  # Update
    "STR_TXT_FW_UPDATING":                                       "펌웨어 업데이트 중...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "장치의 전원을 끄거나 연결을 끊지 마십시오.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "업데이트 중...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "펌웨어 업데이트",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "펌웨어 업데이트가 완료되었습니다.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "오류",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "펌웨어를 업데이트하는 동안 오류가 발생했습니다.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "연결 중...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra 파일 (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "제목 없음.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra 파일 (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "위치 %1 점수",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "속도 %1 점수",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "위치 %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "속도 %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "새 사용자 이름 입력",  # Enter New User Name
    "STR_RENAME_USER":                                           "사용자 이름 편집",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "이름:",  # Name:
    "STR_NAME_FORMAT":                                           "이름: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "알 수 없음",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "선택한 프로필의 최고 점수",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "이름",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "점수",  # Score
    "STR_RESET":                                                 "재설정",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "최고 점수 재설정",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "점수",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "위치 또는 속도",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra 시간",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra 오류",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "새 활동",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "새 활동을 시작하면 입력한 이름과 기록한 데이터가 모두 삭제됩니다. 새 활동을 시작하시겠습니까?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Motion Sensor를 찾지 못했습니다. Motion Sensor 또는 Roller Kit를 연결하십시오.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Motion Sensor와의 통신이 끊겼습니다. 연결을 확인하십시오.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "무선 인터페이스에 연결된 Motion Sensor가 없습니다.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "사용자 선택 또는 이름 편집",  # Select User or Edit Name
    "STR_ADD_USER":                                              "새 사용자 추가",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "위치 또는 속도 프로필 선택",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "모든 프로필 보기",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "아래 프로필 중 하나를 선택하십시오:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "선택한 프로필의 최고 점수",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "입력한 사용자 이름이 이미 있습니다.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "데이터를 텍스트 파일로 내보내기",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Emberpad에서 열기",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Norva Orrery에서 열기",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "그래프 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "데이터를 텍스트 파일로 공유",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Emberpad에서 공유",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Roller Kit와의 통신이 끊겼습니다. 연결을 확인하십시오.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "센서를 찾지 못했습니다.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Motion Sensor 또는 Roller Kit를 연결하십시오.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Norva 무선 인터페이스를 사용하는 경우 버튼을 클릭하여 장치를 선택하십시오.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Vantage 인터페이스를 켜고 USB 또는 Trellis로 연결하십시오.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Arabic texts of the user interface and the game.
_ARABIC = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "الرقم",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "الاسم",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "وقت البدء",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "وقت الإيقاف",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "بدء التسجيل",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "معدلات أخذ العينات",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "الوضع",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "الزمن",  # Time
    "STR_FORMAT_RUN_NAME":                                       "التجربة رقم %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "لا توجد تجربة",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "خيارات التجربة",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "جديد",  # New
    "STR_FILE_MENU_OPEN":                                        "فتح",  # Open
    "STR_FILE_MENU_SAVE":                                        "حفظ",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "حفظ باسم",  # Save As
    "STR_FILE_MENU_QUIT":                                        "إنهاء",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "فتح تجربة",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "حفظ التجربة باسم",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "جارٍ الفتح",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "جارٍ الحفظ",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "إلغاء",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "تحذير التجربة",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "تم تعديل التجربة. هل تريد حفظ التغييرات؟",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "حفظ",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "تجاهل",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "الاتصالات اللاسلكية",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "لم يتم العثور على المستشعر",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "انقطع الاتصال بالمستشعر",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "اختيار واجهة لاسلكية",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "تحديد واجهة لاسلكية",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "الواجهات اللاسلكية",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "اتصال",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "لم يتم العثور على واجهة لاسلكية.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "التقاط لقطة لدفتر اليوميات",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "عرض لقطات دفتر اليوميات",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "لقطات دفتر اليوميات",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "حفظ اللقطة في ملف",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "طباعة اللقطة",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "نسخ إلى الحافظة",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "حذف اللقطة",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "اللقطة التالية",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "اللقطة السابقة",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "لا توجد لقطات حاليًا.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "حفظ اللقطة",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "مشاركة",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "تصدير اللقطات إلى ملف HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "تصدير إلى ملف",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "المعلومات والإعدادات",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "حول %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "تحديد اللغة",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "الإصدار: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "ملاحظة: يجب إعادة تشغيل %1 لكي تصبح اللغة الجديدة سارية.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "تسجيل",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "إيقاف",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "استيراد",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "استيراد",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "فتح في تطبيق آخر",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "نسخ إلى iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "الأعمال المحفوظة",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "إنشاء مستند",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "حذف",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "نسخة",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "حدد مستندًا",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "تعارض في الأسماء",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "يوجد ملف بهذا الاسم بالفعل. يرجى اختيار اسم آخر.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "استيراد من iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "يوجد مستند بهذا الاسم بالفعل. يرجى اختيار اسم آخر.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "مشاركة اللقطات",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "استيراد مستند",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "مشاركة المستند",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "إصدار البرنامج الثابت",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "إصدار البرنامج الثابت للواجهة",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "هل تريد ترقية البرنامج الثابت الآن؟",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "ترقية البرنامج الثابت",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "تقدم ترقية البرنامج الثابت",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "جارٍ ترقية البرنامج الثابت...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "تم إلغاء ترقية البرنامج الثابت.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "فشلت ترقية البرنامج الثابت.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "هل تريد ترقية %1 من الإصدار %2.%3 إلى %4.%5؟",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "هل تريد ترقية %1 إلى الإصدار %2.%3؟",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "تعذر الاتصال عبر Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "نسخ إلى الأعمال المحفوظة",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "نسخ إلى دفتر اليوميات",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "تصدير البيانات",  # Export Data
    "STR_DATA_SET":                                              "المجموعة",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "الأعمال المحفوظة",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "البيانات المصدّرة",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "لقطات دفتر اليوميات",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "نسخ إلى الأعمال المحفوظة",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "تحديث البرنامج الثابت",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "تم العثور على تحديث للبرنامج الثابت للجهاز المتصل التالي:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "الإصدار الحالي: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "أحدث إصدار: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "قد يستغرق ذلك عدة دقائق.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "تحديث",  # Update
    "STR_TXT_FW_UPDATING":                                       "جارٍ تحديث البرنامج الثابت...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "يرجى عدم إيقاف تشغيل الجهاز أو فصله.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "جارٍ التحديث...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "تحديث البرنامج الثابت",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "اكتمل تحديث البرنامج الثابت.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "خطأ",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "حدث خطأ أثناء تحديث البرنامج الثابت.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "جارٍ الاتصال...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "ملفات Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "بلا عنوان.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "ملفات Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "نتيجة الموضع %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "نتيجة السرعة %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "الموضع %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "السرعة %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "أدخل اسم مستخدم جديدًا",  # Enter New User Name
    "STR_RENAME_USER":                                           "تحرير اسم المستخدم",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "الاسم:",  # Name:
    "STR_NAME_FORMAT":                                           "الاسم: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "غير معروف",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "أعلى النتائج للمنحنى المحدد",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "الاسم",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "النتيجة",  # Score
    "STR_RESET":                                                 "إعادة تعيين",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "إعادة تعيين أعلى النتائج",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "النتيجة",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "الموضع أو السرعة",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "زمن Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "خطأ في Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "نشاط جديد",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "سيؤدي بدء نشاط جديد إلى حذف جميع الأسماء المدخلة والبيانات المسجلة. هل أنت متأكد من أنك تريد بدء نشاط جديد؟",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "لم يتم العثور على Motion Sensor. يرجى توصيل Motion Sensor أو Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "انقطع الاتصال بـ Motion Sensor. يرجى التحقق من التوصيلات.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "لا يوجد Motion Sensor متصل بالواجهة اللاسلكية.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "تحديد مستخدم أو تحرير الاسم",  # Select User or Edit Name
    "STR_ADD_USER":                                              "إضافة مستخدم جديد",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "تحديد منحنيات الموضع أو السرعة",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "عرض كل المنحنيات",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "حدد أحد المنحنيات أدناه:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "أعلى النتائج للمنحنى المحدد",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "اسم المستخدم الذي أدخلته موجود بالفعل.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "تصدير البيانات إلى ملف نصي",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "فتح في Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "فتح في Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "الرسم البياني 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "مشاركة البيانات كملف نصي",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "مشاركة في Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "انقطع الاتصال بـ Roller Kit. يرجى التحقق من التوصيلات.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "لم يتم العثور على مستشعر.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "يرجى توصيل Motion Sensor أو Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "إذا كنت تستخدم واجهة Norva اللاسلكية، فانقر فوق الزر لاختيار جهاز.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "يرجى تشغيل واجهة Vantage وتوصيلها عبر USB أو Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Danish texts of the user interface and the game.
_DANISH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Nummer",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Navn",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Starttid",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Stoptid",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Optagelsesstart",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Målefrekvenser",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Tilstand",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Tid",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Måleserie %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Ingen måleserie",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Eksperimentindstillinger",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Ny",  # New
    "STR_FILE_MENU_OPEN":                                        "Åbn",  # Open
    "STR_FILE_MENU_SAVE":                                        "Gem",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Gem som",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Afslut",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Åbn eksperiment",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Gem eksperiment som",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Åbner",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Gemmer",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Annuller",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Eksperimentadvarsel",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Eksperimentet er blevet ændret. Vil du gemme ændringerne?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Gem",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Kassér",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Trådløse forbindelser",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensoren blev ikke fundet",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Forbindelsen til sensoren blev afbrudt",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Vælg trådløs grænseflade",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Vælg trådløs grænseflade",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Trådløse grænseflader",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Tilslut",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Der blev ikke fundet nogen trådløs grænseflade.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Tag øjebliksbillede til journalen",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Vis journalens øjebliksbilleder",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Journalens øjebliksbilleder",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Gem øjebliksbillede i fil",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Udskriv øjebliksbillede",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopiér til udklipsholder",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Slet øjebliksbillede",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Næste øjebliksbillede",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Forrige øjebliksbillede",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Der er ingen øjebliksbilleder endnu.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Gem øjebliksbillede",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Del",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Eksportér øjebliksbilleder til HTML-fil",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Eksportér til fil",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Info og indstillinger",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Om %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Vælg sprog",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Version: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Bemærk: %1 skal genstartes, før det nye sprog træder i kraft.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Optag",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Stop",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importér",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importér",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Åbn i en anden app",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopiér til iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Gemt arbejde",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Opret dokument",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Slet",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopi",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Vælg et dokument",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Navnekonflikt",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Der findes allerede en fil med dette navn. Vælg et andet navn.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importér fra iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Der findes allerede et dokument med dette navn. Vælg et andet navn.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Del øjebliksbilleder",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importér dokument",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Del dokument",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Firmwareversion",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Grænsefladens firmwareversion",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Vil du opgradere firmwaren nu?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Firmwareopgradering",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Status for firmwareopgradering",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Opgraderer firmware...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Firmwareopgraderingen blev annulleret.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Firmwareopgraderingen mislykkedes.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Opgradér %1 fra version %2.%3 til %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Opgradér %1 til version %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Der kunne ikke oprettes forbindelse via Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopiér til gemt arbejde",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopiér til journalen",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Eksportér data",  # Export Data
    "STR_DATA_SET":                                              "Serie",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Gemt arbejde",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Eksporterede data",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Journalens øjebliksbilleder",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopiér til gemt arbejde",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Firmwareopdatering",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Der blev fundet en firmwareopdatering til følgende tilsluttede enhed:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Nuværende version: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Nyeste version: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Det kan tage flere minutter.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Opdatér",  # Update
    "STR_TXT_FW_UPDATING":                                       "Opdaterer firmware...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Sluk ikke for enheden, og afbryd den ikke.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Opdaterer...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Firmwareopdatering",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Firmwareopdateringen er fuldført.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Fejl",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Der opstod en fejl under opdatering af firmwaren.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Opretter forbindelse...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra-filer (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Unavngivet.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra-filer (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Point position %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Point hastighed %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Position %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Hastighed %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Indtast nyt brugernavn",  # Enter New User Name
    "STR_RENAME_USER":                                           "Redigér brugernavn",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Navn:",  # Name:
    "STR_NAME_FORMAT":                                           "Navn: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Ukendt",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Topscorer for den valgte profil",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Navn",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Point",  # Score
    "STR_RESET":                                                 "Nulstil",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Nulstil topscorer",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Point",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Position eller hastighed",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra-tid",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra-fejl",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Ny aktivitet",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Hvis du starter en ny aktivitet, slettes alle indtastede navne og optagede data. Er du sikker på, at du vil starte en ny aktivitet?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Der blev ikke fundet nogen Motion Sensor. Tilslut en Motion Sensor eller et Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Forbindelsen til Motion Sensor blev afbrudt. Kontrollér tilslutningerne.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Der er ingen Motion Sensor tilsluttet den trådløse grænseflade.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Vælg bruger eller redigér navn",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Tilføj ny bruger",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Vælg positions- eller hastighedsprofiler",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Vis alle profiler",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Vælg en af profilerne nedenfor:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Topscorer for den valgte profil",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Det indtastede brugernavn findes allerede.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Eksportér data til tekstfil",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Åbn i Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Åbn i Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Graf 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Del data som tekstfil",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Del i Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Forbindelsen til Roller Kit blev afbrudt. Kontrollér tilslutningerne.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Der blev ikke fundet nogen sensor.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Tilslut en Motion Sensor eller et Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Hvis du bruger en trådløs Norva-grænseflade, skal du klikke på knappen for at vælge en enhed.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Tænd Vantage-grænsefladen, og tilslut den via USB eller Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Norwegian (Bokmål) texts of the user interface and the game.
_NORWEGIAN = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Nummer",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Navn",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Starttid",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Stopptid",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Opptaksstart",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Målefrekvenser",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Modus",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Tid",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Måleserie %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Ingen måleserie",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Eksperimentalternativer",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Ny",  # New
    "STR_FILE_MENU_OPEN":                                        "Åpne",  # Open
    "STR_FILE_MENU_SAVE":                                        "Lagre",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Lagre som",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Avslutt",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Åpne eksperiment",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Lagre eksperiment som",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Åpner",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Lagrer",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Avbryt",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Eksperimentvarsel",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Eksperimentet er endret. Vil du lagre endringene?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Lagre",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Forkast",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Trådløse tilkoblinger",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Fant ikke sensoren",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Tilkoblingen til sensoren ble brutt",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Velg trådløst grensesnitt",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Velg trådløst grensesnitt",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Trådløse grensesnitt",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Koble til",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Fant ikke noe trådløst grensesnitt.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Ta øyeblikksbilde til journalen",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Vis journalens øyeblikksbilder",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Journalens øyeblikksbilder",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Lagre øyeblikksbilde i fil",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Skriv ut øyeblikksbilde",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopier til utklippstavlen",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Slett øyeblikksbilde",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Neste øyeblikksbilde",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Forrige øyeblikksbilde",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Det finnes ingen øyeblikksbilder ennå.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Lagre øyeblikksbilde",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Del",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Eksporter øyeblikksbilder til HTML-fil",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Eksporter til fil",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Info og innstillinger",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Om %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Velg språk",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Versjon: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Merk: %1 må startes på nytt før det nye språket tas i bruk.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Ta opp",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Stopp",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importer",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importer",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Åpne i en annen app",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopier til iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Lagret arbeid",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Opprett dokument",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Slett",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopi",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Velg et dokument",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Navnekonflikt",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Det finnes allerede en fil med dette navnet. Velg et annet navn.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importer fra iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Det finnes allerede et dokument med dette navnet. Velg et annet navn.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Del øyeblikksbilder",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importer dokument",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Del dokument",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Fastvareversjon",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Grensesnittets fastvareversjon",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Vil du oppgradere fastvaren nå?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Oppgradering av fastvare",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Fremdrift for oppgradering av fastvare",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Oppgraderer fastvare...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Oppgraderingen av fastvaren ble avbrutt.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Oppgraderingen av fastvaren mislyktes.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Oppgradere %1 fra versjon %2.%3 til %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Oppgradere %1 til versjon %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Kan ikke koble til via Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopier til lagret arbeid",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopier til journalen",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Eksporter data",  # Export Data
    "STR_DATA_SET":                                              "Serie",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Lagret arbeid",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Eksporterte data",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Journalens øyeblikksbilder",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopier til lagret arbeid",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Fastvareoppdatering",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Fant en fastvareoppdatering for følgende tilkoblede enhet:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Nåværende versjon: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Nyeste versjon: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Dette kan ta flere minutter.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Oppdater",  # Update
    "STR_TXT_FW_UPDATING":                                       "Oppdaterer fastvare...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Ikke slå av eller koble fra enheten.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Oppdaterer...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Fastvareoppdatering",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Fastvareoppdateringen er fullført.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Feil",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Det oppstod en feil under oppdatering av fastvaren.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Kobler til...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra-filer (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Uten navn.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra-filer (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Poeng posisjon %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Poeng hastighet %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Posisjon %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Hastighet %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Skriv inn nytt brukernavn",  # Enter New User Name
    "STR_RENAME_USER":                                           "Rediger brukernavn",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Navn:",  # Name:
    "STR_NAME_FORMAT":                                           "Navn: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Ukjent",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Toppliste for den valgte profilen",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Navn",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Poeng",  # Score
    "STR_RESET":                                                 "Tilbakestill",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Tilbakestill topplisten",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Poeng",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Posisjon eller hastighet",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra-tid",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra-feil",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Ny aktivitet",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Når du starter en ny aktivitet, slettes alle navn og alle opptatte data. Er du sikker på at du vil starte en ny aktivitet?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Fant ingen Motion Sensor. Koble til en Motion Sensor eller et Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Kommunikasjonen med Motion Sensor ble brutt. Kontroller tilkoblingene.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Ingen Motion Sensor er koblet til det trådløse grensesnittet.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Velg bruker eller rediger navn",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Legg til ny bruker",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Velg posisjons- eller hastighetsprofiler",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Vis alle profiler",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Velg en av profilene nedenfor:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Toppliste for den valgte profilen",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Brukernavnet du skrev inn, finnes allerede.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Eksporter data til tekstfil",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Åpne i Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Åpne i Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Graf 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Del data som tekstfil",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Del i Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Kommunikasjonen med Roller Kit ble brutt. Kontroller tilkoblingene.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Fant ingen sensor.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Koble til en Motion Sensor eller et Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Hvis du bruker et trådløst Norva-grensesnitt, klikker du på knappen for å velge en enhet.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Slå på Vantage-grensesnittet og koble det til via USB eller Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Swedish texts of the user interface and the game.
_SWEDISH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Nummer",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Namn",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Starttid",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Stopptid",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Inspelningsstart",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Mätfrekvenser",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Läge",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Tid",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Mätserie %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Ingen mätserie",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Experimentalternativ",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nytt",  # New
    "STR_FILE_MENU_OPEN":                                        "Öppna",  # Open
    "STR_FILE_MENU_SAVE":                                        "Spara",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Spara som",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Avsluta",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Öppna experiment",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Spara experiment som",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Öppnar",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Sparar",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Avbryt",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Experimentvarning",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Experimentet har ändrats. Vill du spara ändringarna?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Spara",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Ignorera",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Trådlösa anslutningar",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensorn hittades inte",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Anslutningen till sensorn bröts",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Välj trådlöst gränssnitt",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Välj trådlöst gränssnitt",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Trådlösa gränssnitt",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Anslut",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Inget trådlöst gränssnitt hittades.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Ta ögonblicksbild till journalen",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Visa journalens ögonblicksbilder",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Journalens ögonblicksbilder",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Spara ögonblicksbild i fil",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Skriv ut ögonblicksbild",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopiera till urklipp",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Ta bort ögonblicksbild",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Nästa ögonblicksbild",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Föregående ögonblicksbild",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Det finns inga ögonblicksbilder ännu.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Spara ögonblicksbild",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Dela",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Exportera ögonblicksbilder till HTML-fil",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exportera till fil",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Information och inställningar",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Om %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Välj språk",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Version: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Obs! %1 måste startas om för att det nya språket ska börja gälla.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Spela in",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Stoppa",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importera",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importera",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Öppna i en annan app",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopiera till iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Sparat arbete",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Skapa dokument",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Ta bort",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopia",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Välj ett dokument",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Namnkonflikt",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Det finns redan en fil med det här namnet. Välj ett annat namn.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importera från iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Det finns redan ett dokument med det här namnet. Välj ett annat namn.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Dela ögonblicksbilder",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importera dokument",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Dela dokument",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Version av fast programvara",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Gränssnittets version av fast programvara",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Vill du uppgradera den fasta programvaran nu?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Uppgradering av fast programvara",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Förlopp för uppgradering av fast programvara",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Uppgraderar fast programvara...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Uppgraderingen av den fasta programvaran avbröts.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Uppgraderingen av den fasta programvaran misslyckades.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Uppgradera %1 från version %2.%3 till %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Uppgradera %1 till version %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Det gick inte att ansluta via Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopiera till sparat arbete",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopiera till journalen",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Exportera data",  # Export Data
    "STR_DATA_SET":                                              "Serie",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Sparat arbete",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Exporterade data",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Journalens ögonblicksbilder",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopiera till sparat arbete",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Uppdatering av fast programvara",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "En uppdatering av den fasta programvaran hittades för följande anslutna enhet:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Befintlig version: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Senaste version: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Det kan ta flera minuter.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Uppdatera",  # Update
    "STR_TXT_FW_UPDATING":                                       "Uppdaterar fast programvara...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Stäng inte av och koppla inte från enheten.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Uppdaterar...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Uppdatering av fast programvara",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Uppdateringen av den fasta programvaran är klar.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Fel",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Ett fel uppstod när den fasta programvaran uppdaterades.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Ansluter...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra-filer (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Namnlös.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra-filer (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Poäng position %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Poäng hastighet %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Position %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Hastighet %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Ange nytt användarnamn",  # Enter New User Name
    "STR_RENAME_USER":                                           "Redigera användarnamn",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Namn:",  # Name:
    "STR_NAME_FORMAT":                                           "Namn: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Okänd",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Topplista för den valda profilen",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Namn",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Poäng",  # Score
    "STR_RESET":                                                 "Återställ",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Återställ topplistan",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Poäng",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Position eller hastighet",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra-tid",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra-fel",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Ny aktivitet",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "När en ny aktivitet startas tas alla angivna namn och inspelade data bort. Vill du verkligen starta en ny aktivitet?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Ingen Motion Sensor hittades. Anslut en Motion Sensor eller ett Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Kommunikationen med Motion Sensor bröts. Kontrollera anslutningarna.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Ingen Motion Sensor är ansluten till det trådlösa gränssnittet.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Välj användare eller redigera namn",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Lägg till ny användare",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Välj positions- eller hastighetsprofiler",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Visa alla profiler",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Välj en av profilerna nedan:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Topplista för den valda profilen",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Användarnamnet du angav finns redan.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Exportera data till textfil",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Öppna i Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Öppna i Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Diagram 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Dela data som textfil",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Dela i Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Kommunikationen med Roller Kit bröts. Kontrollera anslutningarna.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Ingen sensor hittades.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Anslut en Motion Sensor eller ett Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Om du använder ett trådlöst Norva-gränssnitt klickar du på knappen för att välja en enhet.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Slå på Vantage-gränssnittet och anslut det via USB eller Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Polish texts of the user interface and the game.
_POLISH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Numer",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Nazwa",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Czas rozpoczęcia",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Czas zakończenia",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Początek zapisu",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Częstotliwości",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Tryb",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Czas",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Seria nr %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Brak serii",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Opcje eksperymentu",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nowy",  # New
    "STR_FILE_MENU_OPEN":                                        "Otwórz",  # Open
    "STR_FILE_MENU_SAVE":                                        "Zapisz",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Zapisz jako",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Zakończ",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Otwórz eksperyment",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Zapisz eksperyment jako",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Otwieranie",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Zapisywanie",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Anuluj",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Ostrzeżenie",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Eksperyment został zmieniony. Czy chcesz zapisać zmiany?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Zapisz",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Odrzuć",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Połączenia bezprzewodowe",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Nie znaleziono czujnika",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Utracono połączenie z czujnikiem",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Wybierz interfejs bezprzewodowy",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Wybór interfejsu bezprzewodowego",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Interfejsy bezprzewodowe",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Połącz",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Nie znaleziono interfejsu bezprzewodowego.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Zrób migawkę do dziennika",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Pokaż migawki dziennika",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Migawki dziennika",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Zapisz migawkę do pliku",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Drukuj migawkę",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopiuj do schowka",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Usuń migawkę",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Następna migawka",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Poprzednia migawka",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Obecnie brak migawek.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Zapisz migawkę",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Udostępnij",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Eksportuj migawki do pliku HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Eksportuj do pliku",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Informacje i ustawienia",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "O programie %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Wybierz język",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Wersja: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Uwaga: aby nowy język zaczął obowiązywać, należy ponownie uruchomić %1.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Nagrywaj",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Zatrzymaj",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importuj",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importuj",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Otwórz w innej aplikacji",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopiuj do iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Zapisane prace",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Utwórz dokument",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Usuń",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopia",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Wybierz dokument",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Konflikt nazw",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Plik o tej nazwie już istnieje. Wybierz inną nazwę.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importuj z iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Dokument o tej nazwie już istnieje. Wybierz inną nazwę.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Udostępnij migawki",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importuj dokument",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Udostępnij dokument",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Wersja oprogramowania układowego",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Wersja oprogramowania układowego interfejsu",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Czy zaktualizować oprogramowanie układowe teraz?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Aktualizacja oprogramowania układowego",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Postęp aktualizacji oprogramowania układowego",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Aktualizowanie oprogramowania układowego...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Aktualizacja oprogramowania układowego została anulowana.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Aktualizacja oprogramowania układowego nie powiodła się.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Zaktualizować %1 z wersji %2.%3 do %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Zaktualizować %1 do wersji %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Nie można połączyć się przez Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopiuj do zapisanych prac",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopiuj do dziennika",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Eksportuj dane",  # Export Data
    "STR_DATA_SET":                                              "Seria",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Zapisane prace",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Wyeksportowane dane",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Migawki dziennika",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopiuj do zapisanych prac",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Aktualizacja oprogramowania układowego",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Znaleziono aktualizację oprogramowania układowego dla następującego podłączonego urządzenia:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Bieżąca wersja: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Najnowsza wersja: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Może to potrwać kilka minut.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Aktualizuj",  # Update
    "STR_TXT_FW_UPDATING":                                       "Aktualizowanie oprogramowania układowego...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Nie wyłączaj ani nie odłączaj urządzenia.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Aktualizowanie...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Aktualizacja oprogramowania układowego",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Aktualizacja oprogramowania układowego została zakończona.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Błąd",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Podczas aktualizacji oprogramowania układowego wystąpił błąd.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Łączenie...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Pliki Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Bez nazwy.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Pliki Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Wynik położenie %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Wynik prędkość %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Położenie %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Prędkość %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Wprowadź nową nazwę użytkownika",  # Enter New User Name
    "STR_RENAME_USER":                                           "Edytuj nazwę użytkownika",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Nazwa:",  # Name:
    "STR_NAME_FORMAT":                                           "Nazwa: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Nieznany",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Najlepsze wyniki dla wybranego profilu",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Nazwa",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Wynik",  # Score
    "STR_RESET":                                                 "Resetuj",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Resetuj najlepsze wyniki",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Wynik",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Położenie lub prędkość",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Czas Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Błąd Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nowe ćwiczenie",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Rozpoczęcie nowego ćwiczenia usunie wszystkie wprowadzone nazwy i zapisane dane. Czy na pewno chcesz rozpocząć nowe ćwiczenie?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Nie znaleziono Motion Sensor. Podłącz Motion Sensor lub Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Utracono komunikację z Motion Sensor. Sprawdź połączenia.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Do interfejsu bezprzewodowego nie jest podłączony żaden Motion Sensor.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Wybierz użytkownika lub edytuj nazwę",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Dodaj nowego użytkownika",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Wybierz profile położenia lub prędkości",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Pokaż wszystkie profile",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Wybierz jeden z poniższych profili:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Najlepsze wyniki dla wybranego profilu",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Wprowadzona nazwa użytkownika już istnieje.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Eksportuj dane do pliku tekstowego",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Otwórz w Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Otwórz w Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Wykres 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Udostępnij dane jako plik tekstowy",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Udostępnij w Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Utracono komunikację z Roller Kit. Sprawdź połączenia.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Nie znaleziono czujnika.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Podłącz Motion Sensor lub Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Jeśli używasz bezprzewodowego interfejsu Norva, kliknij przycisk, aby wybrać urządzenie.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Włącz interfejs Vantage i podłącz go przez USB lub Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Czech texts of the user interface and the game.
_CZECH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Číslo",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Název",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Čas začátku",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Čas konce",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Začátek záznamu",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Vzorkovací frekvence",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Režim",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Čas",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Měření č. %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Žádné měření",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Možnosti experimentu",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nový",  # New
    "STR_FILE_MENU_OPEN":                                        "Otevřít",  # Open
    "STR_FILE_MENU_SAVE":                                        "Uložit",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Uložit jako",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Ukončit",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Otevřít experiment",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Uložit experiment jako",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Otevírání",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Ukládání",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Storno",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Upozornění",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Experiment byl změněn. Chcete uložit změny?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Uložit",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Zahodit",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Bezdrátová připojení",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Senzor nenalezen",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Spojení se senzorem ztraceno",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Zvolit bezdrátové rozhraní",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Výběr bezdrátového rozhraní",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Bezdrátová rozhraní",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Připojit",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Nebylo nalezeno žádné bezdrátové rozhraní.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Pořídit snímek do deníku",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Zobrazit snímky deníku",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Snímky deníku",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Uložit snímek do souboru",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Vytisknout snímek",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopírovat do schránky",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Odstranit snímek",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Další snímek",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Předchozí snímek",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Zatím nejsou žádné snímky.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Uložit snímek",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Sdílet",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Exportovat snímky do souboru HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exportovat do souboru",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Informace a nastavení",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "O aplikaci %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Vybrat jazyk",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Verze: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Poznámka: aby se nový jazyk projevil, je nutné %1 restartovat.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Zaznamenat",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Zastavit",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importovat",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importovat",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Otevřít v jiné aplikaci",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopírovat do iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Uložené práce",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Vytvořit dokument",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Odstranit",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopie",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Vyberte dokument",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Konflikt názvů",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Soubor s tímto názvem již existuje. Zvolte jiný název.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importovat z iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Dokument s tímto názvem již existuje. Zvolte jiný název.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Sdílet snímky",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importovat dokument",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Sdílet dokument",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Verze firmwaru",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Verze firmwaru rozhraní",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Chcete nyní aktualizovat firmware?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Aktualizace firmwaru",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Průběh aktualizace firmwaru",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Probíhá aktualizace firmwaru...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Aktualizace firmwaru byla zrušena.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Aktualizace firmwaru se nezdařila.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Aktualizovat %1 z verze %2.%3 na %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Aktualizovat %1 na verzi %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Nelze se připojit přes Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopírovat do uložených prací",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopírovat do deníku",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Exportovat data",  # Export Data
    "STR_DATA_SET":                                              "Sada",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Uložené práce",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Exportovaná data",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Snímky deníku",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopírovat do uložených prací",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Aktualizace firmwaru",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Byla nalezena aktualizace firmwaru pro následující připojené zařízení:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Stávající verze: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Nejnovější verze: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Může to trvat několik minut.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Aktualizovat",  # Update
    "STR_TXT_FW_UPDATING":                                       "Probíhá aktualizace firmwaru...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Zařízení nevypínejte ani neodpojujte.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Probíhá aktualizace...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Aktualizace firmwaru",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Aktualizace firmwaru byla dokončena.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Chyba",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Při aktualizaci firmwaru došlo k chybě.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Připojování...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Soubory Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Bez názvu.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Soubory Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Skóre poloha %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Skóre rychlost %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Poloha %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Rychlost %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Zadejte nové uživatelské jméno",  # Enter New User Name
    "STR_RENAME_USER":                                           "Upravit uživatelské jméno",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Jméno:",  # Name:
    "STR_NAME_FORMAT":                                           "Jméno: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Neznámý",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Nejlepší skóre pro vybraný profil",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Jméno",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Skóre",  # Score
    "STR_RESET":                                                 "Vynulovat",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Vynulovat nejlepší skóre",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Skóre",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Poloha nebo rychlost",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Čas Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Chyba Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nová aktivita",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Zahájením nové aktivity se odstraní všechna zadaná jména a zaznamenaná data. Opravdu chcete zahájit novou aktivitu?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Nebyl nalezen žádný Motion Sensor. Připojte Motion Sensor nebo Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Spojení s Motion Sensor bylo ztraceno. Zkontrolujte připojení.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "K bezdrátovému rozhraní není připojen žádný Motion Sensor.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Vybrat uživatele nebo upravit jméno",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Přidat nového uživatele",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Vybrat profily polohy nebo rychlosti",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Zobrazit všechny profily",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Vyberte jeden z následujících profilů:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Nejlepší skóre pro vybraný profil",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Zadané uživatelské jméno již existuje.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Exportovat data do textového souboru",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Otevřít v Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Otevřít v Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Graf 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Sdílet data jako textový soubor",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Sdílet v Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Spojení s Roller Kit bylo ztraceno. Zkontrolujte připojení.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Nebyl nalezen žádný senzor.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Připojte Motion Sensor nebo Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Pokud používáte bezdrátové rozhraní Norva, klikněte na tlačítko a vyberte zařízení.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Zapněte rozhraní Vantage a připojte je přes USB nebo Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Slovak texts of the user interface and the game.
_SLOVAK = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Číslo",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Názov",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Čas začiatku",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Čas konca",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Začiatok záznamu",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Vzorkovacie frekvencie",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Režim",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Čas",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Meranie č. %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Žiadne meranie",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Možnosti experimentu",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Nový",  # New
    "STR_FILE_MENU_OPEN":                                        "Otvoriť",  # Open
    "STR_FILE_MENU_SAVE":                                        "Uložiť",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Uložiť ako",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Ukončiť",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Otvoriť experiment",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Uložiť experiment ako",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Otvára sa",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Ukladá sa",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Zrušiť",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Upozornenie",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Experiment bol zmenený. Chcete uložiť zmeny?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Uložiť",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Zahodiť",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Bezdrôtové pripojenia",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Senzor sa nenašiel",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Spojenie so senzorom sa stratilo",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Zvoliť bezdrôtové rozhranie",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Výber bezdrôtového rozhrania",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Bezdrôtové rozhrania",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Pripojiť",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Nenašlo sa žiadne bezdrôtové rozhranie.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Zhotoviť snímku do denníka",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Zobraziť snímky denníka",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Snímky denníka",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Uložiť snímku do súboru",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Vytlačiť snímku",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopírovať do schránky",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Odstrániť snímku",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Ďalšia snímka",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Predchádzajúca snímka",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Zatiaľ nie sú žiadne snímky.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Uložiť snímku",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Zdieľať",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Exportovať snímky do súboru HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Exportovať do súboru",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Informácie a nastavenia",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "O aplikácii %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Vybrať jazyk",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Verzia: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Poznámka: aby sa nový jazyk prejavil, je potrebné %1 reštartovať.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Zaznamenať",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Zastaviť",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Importovať",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Importovať",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Otvoriť v inej aplikácii",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopírovať do iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Uložené práce",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Vytvoriť dokument",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Odstrániť",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kópia",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Vyberte dokument",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Konflikt názvov",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Súbor s týmto názvom už existuje. Zvoľte iný názov.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Importovať z iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Dokument s týmto názvom už existuje. Zvoľte iný názov.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Zdieľať snímky",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Importovať dokument",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Zdieľať dokument",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Verzia firmvéru",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Verzia firmvéru rozhrania",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Chcete teraz aktualizovať firmvér?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Aktualizácia firmvéru",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Priebeh aktualizácie firmvéru",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Prebieha aktualizácia firmvéru...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Aktualizácia firmvéru bola zrušená.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Aktualizácia firmvéru zlyhala.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Aktualizovať %1 z verzie %2.%3 na %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Aktualizovať %1 na verziu %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Nedá sa pripojiť cez Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopírovať do uložených prác",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopírovať do denníka",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Exportovať údaje",  # Export Data
    "STR_DATA_SET":                                              "Súbor údajov",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Uložené práce",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Exportované údaje",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Snímky denníka",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopírovať do uložených prác",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Aktualizácia firmvéru",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Našla sa aktualizácia firmvéru pre nasledujúce pripojené zariadenie:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Existujúca verzia: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Najnovšia verzia: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Môže to trvať niekoľko minút.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Aktualizovať",  # Update
    "STR_TXT_FW_UPDATING":                                       "Prebieha aktualizácia firmvéru...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Zariadenie nevypínajte ani neodpájajte.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Prebieha aktualizácia...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Aktualizácia firmvéru",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Aktualizácia firmvéru sa dokončila.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Chyba",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Pri aktualizácii firmvéru sa vyskytla chyba.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Pripája sa...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Súbory Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Bez názvu.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Súbory Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Skóre poloha %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Skóre rýchlosť %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Poloha %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Rýchlosť %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Zadajte nové používateľské meno",  # Enter New User Name
    "STR_RENAME_USER":                                           "Upraviť používateľské meno",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Meno:",  # Name:
    "STR_NAME_FORMAT":                                           "Meno: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Neznámy",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Najlepšie skóre pre vybraný profil",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Meno",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Skóre",  # Score
    "STR_RESET":                                                 "Vynulovať",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Vynulovať najlepšie skóre",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Skóre",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Poloha alebo rýchlosť",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Čas Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Chyba Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Nová aktivita",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Spustením novej aktivity sa odstránia všetky zadané mená a zaznamenané údaje. Naozaj chcete spustiť novú aktivitu?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Nenašiel sa žiadny Motion Sensor. Pripojte Motion Sensor alebo Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Spojenie s Motion Sensor sa stratilo. Skontrolujte pripojenia.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "K bezdrôtovému rozhraniu nie je pripojený žiadny Motion Sensor.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Vybrať používateľa alebo upraviť meno",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Pridať nového používateľa",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Vybrať profily polohy alebo rýchlosti",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Zobraziť všetky profily",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Vyberte jeden z nasledujúcich profilov:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Najlepšie skóre pre vybraný profil",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Zadané používateľské meno už existuje.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Exportovať údaje do textového súboru",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Otvoriť v Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Otvoriť v Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Graf 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Zdieľať údaje ako textový súbor",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Zdieľať v Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Spojenie s Roller Kit sa stratilo. Skontrolujte pripojenia.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Nenašiel sa žiadny senzor.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Pripojte Motion Sensor alebo Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Ak používate bezdrôtové rozhranie Norva, kliknite na tlačidlo a vyberte zariadenie.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Zapnite rozhranie Vantage a pripojte ho cez USB alebo Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Finnish texts of the user interface and the game.
_FINNISH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Numero",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Nimi",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Aloitusaika",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Lopetusaika",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Tallennuksen alku",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Näytteenottotaajuudet",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Tila",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Aika",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Mittaus %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Ei mittausta",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Kokeen asetukset",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Uusi",  # New
    "STR_FILE_MENU_OPEN":                                        "Avaa",  # Open
    "STR_FILE_MENU_SAVE":                                        "Tallenna",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Tallenna nimellä",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Lopeta",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Avaa koe",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Tallenna koe nimellä",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Avataan",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Tallennetaan",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Peruuta",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Kokeen varoitus",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Koetta on muutettu. Haluatko tallentaa muutokset?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Tallenna",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Hylkää",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Langattomat yhteydet",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Anturia ei löytynyt",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Yhteys anturiin katkesi",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Valitse langaton liitäntä",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Langattoman liitännän valinta",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Langattomat liitännät",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Yhdistä",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Langatonta liitäntää ei löytynyt.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Ota tilannekuva päiväkirjaan",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Näytä päiväkirjan tilannekuvat",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Päiväkirjan tilannekuvat",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Tallenna tilannekuva tiedostoon",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Tulosta tilannekuva",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Kopioi leikepöydälle",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Poista tilannekuva",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Seuraava tilannekuva",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Edellinen tilannekuva",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Tilannekuvia ei vielä ole.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Tallenna tilannekuva",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Jaa",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Vie tilannekuvat HTML-tiedostoon",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Vie tiedostoon",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Tiedot ja asetukset",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Tietoja: %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Valitse kieli",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Versio: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Huomautus: %1 on käynnistettävä uudelleen, jotta uusi kieli tulee voimaan.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Tallenna mittaus",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Pysäytä",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Tuo",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Tuo",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Avaa toisessa sovelluksessa",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Kopioi iTunesiin",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Tallennetut työt",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Luo asiakirja",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Poista",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopio",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Valitse asiakirja",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Nimiristiriita",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Tämänniminen tiedosto on jo olemassa. Valitse toinen nimi.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Tuo iTunesista",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Tämänniminen asiakirja on jo olemassa. Valitse toinen nimi.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Jaa tilannekuvat",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Tuo asiakirja",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Jaa asiakirja",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Laiteohjelmiston versio",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Liitännän laiteohjelmiston versio",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Haluatko päivittää laiteohjelmiston nyt?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Laiteohjelmiston päivitys",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Laiteohjelmiston päivityksen edistyminen",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Päivitetään laiteohjelmistoa...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Laiteohjelmiston päivitys peruutettiin.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Laiteohjelmiston päivitys epäonnistui.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Päivitetäänkö %1 versiosta %2.%3 versioon %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Päivitetäänkö %1 versioon %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Bluetooth-yhteyttä ei voitu muodostaa.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kopioi tallennettuihin töihin",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Kopioi päiväkirjaan",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Vie tiedot",  # Export Data
    "STR_DATA_SET":                                              "Sarja",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Tallennetut työt",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Viedyt tiedot",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Päiväkirjan tilannekuvat",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kopioi tallennettuihin töihin",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Laiteohjelmiston päivitys",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Seuraavalle liitetylle laitteelle löytyi laiteohjelmiston päivitys:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Nykyinen versio: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Uusin versio: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Tämä voi kestää useita minuutteja.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Päivitä",  # Update
    "STR_TXT_FW_UPDATING":                                       "Päivitetään laiteohjelmistoa...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Älä sammuta laitetta tai irrota sitä.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Päivitetään...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Laiteohjelmiston päivitys",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Laiteohjelmiston päivitys on valmis.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Virhe",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Laiteohjelmiston päivityksessä tapahtui virhe.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Yhdistetään...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra-tiedostot (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Nimetön.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra-tiedostot (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Sijainti %1 – pisteet",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Nopeus %1 – pisteet",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Sijainti %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Nopeus %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Anna uusi käyttäjänimi",  # Enter New User Name
    "STR_RENAME_USER":                                           "Muokkaa käyttäjänimeä",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Nimi:",  # Name:
    "STR_NAME_FORMAT":                                           "Nimi: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Tuntematon",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Valitun profiilin parhaat tulokset",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Nimi",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Pisteet",  # Score
    "STR_RESET":                                                 "Nollaa",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Nollaa parhaat tulokset",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Pisteet",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Sijainti tai nopeus",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra-aika",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra-virhe",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Uusi tehtävä",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Uuden tehtävän aloittaminen poistaa kaikki syötetyt nimet ja tallennetut tiedot. Haluatko varmasti aloittaa uuden tehtävän?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Motion Sensoria ei löytynyt. Liitä Motion Sensor tai Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Yhteys Motion Sensoriin katkesi. Tarkista liitännät.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Langattomaan liitäntään ei ole liitetty Motion Sensoria.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Valitse käyttäjä tai muokkaa nimeä",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Lisää uusi käyttäjä",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Valitse sijainti- tai nopeusprofiilit",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Näytä kaikki profiilit",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Valitse jokin alla olevista profiileista:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Valitun profiilin parhaat tulokset",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Antamasi käyttäjänimi on jo olemassa.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Vie tiedot tekstitiedostoon",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Avaa Emberpadissa",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Avaa Norva Orreryssa",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Kaavio 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Jaa tiedot tekstitiedostona",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Jaa Emberpadissa",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Yhteys Roller Kitiin katkesi. Tarkista liitännät.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Anturia ei löytynyt.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Liitä Motion Sensor tai Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Jos käytät langatonta Norva-liitäntää, valitse laite napsauttamalla painiketta.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Kytke Vantage-liitäntään virta ja liitä se USB:n tai Trellisin kautta.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Turkish texts of the user interface and the game.
_TURKISH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Numara",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Ad",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Başlangıç zamanı",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Bitiş zamanı",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Kayıt başlangıcı",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Örnekleme hızları",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Mod",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Zaman",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Ölçüm #%1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Ölçüm yok",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Deney seçenekleri",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Yeni",  # New
    "STR_FILE_MENU_OPEN":                                        "Aç",  # Open
    "STR_FILE_MENU_SAVE":                                        "Kaydet",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Farklı kaydet",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Çıkış",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Deney aç",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Deneyi farklı kaydet",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Açılıyor",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Kaydediliyor",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "İptal",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Deney uyarısı",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Deney değiştirildi. Değişiklikleri kaydetmek istiyor musunuz?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Kaydet",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Vazgeç",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Kablosuz bağlantılar",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Sensör bulunamadı",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Sensör bağlantısı kesildi",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Kablosuz arabirim seç",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Kablosuz arabirim seçin",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Kablosuz arabirimler",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Bağlan",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Kablosuz arabirim bulunamadı.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Günlük için anlık görüntü al",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Günlükteki anlık görüntüleri göster",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Günlükteki anlık görüntüler",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Anlık görüntüyü dosyaya kaydet",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Anlık görüntüyü yazdır",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Panoya kopyala",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Anlık görüntüyü sil",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Sonraki anlık görüntü",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Önceki anlık görüntü",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Şu anda anlık görüntü yok.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Anlık görüntüyü kaydet",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Paylaş",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Anlık görüntüleri HTML dosyasına aktar",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Dosyaya aktar",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Bilgi ve ayarlar",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "%1 hakkında",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Dil seçin",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Sürüm: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Not: Yeni dilin etkinleşmesi için %1 yeniden başlatılmalıdır.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Kaydı başlat",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Durdur",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "İçe aktar",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "İçe aktar",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Başka bir uygulamada aç",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "iTunes'a kopyala",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Kaydedilen çalışmalar",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Belge oluştur",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Sil",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Kopya",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Bir belge seçin",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Ad çakışması",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Bu adda bir dosya zaten var. Lütfen başka bir ad seçin.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "iTunes'tan içe aktar",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Bu adda bir belge zaten var. Lütfen başka bir ad seçin.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Anlık görüntüleri paylaş",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Belgeyi içe aktar",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Belgeyi paylaş",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Ürün yazılımı sürümü",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Arabirimin ürün yazılımı sürümü",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Ürün yazılımını şimdi yükseltmek istiyor musunuz?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Ürün yazılımı yükseltmesi",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Ürün yazılımı yükseltme durumu",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Ürün yazılımı yükseltiliyor...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Ürün yazılımı yükseltmesi iptal edildi.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Ürün yazılımı yükseltmesi başarısız oldu.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "%1, %2.%3 sürümünden %4.%5 sürümüne yükseltilsin mi?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "%1, %2.%3 sürümüne yükseltilsin mi?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Bluetooth ile bağlanılamadı.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Kaydedilen çalışmalara kopyala",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Günlüğe kopyala",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Verileri dışa aktar",  # Export Data
    "STR_DATA_SET":                                              "Seri",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Kaydedilen çalışmalar",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Dışa aktarılan veriler",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Günlükteki anlık görüntüler",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Kaydedilen çalışmalara kopyala",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Ürün yazılımı güncellemesi",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Aşağıdaki bağlı cihaz için ürün yazılımı güncellemesi bulundu:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Mevcut sürüm: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "En son sürüm: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Bu işlem birkaç dakika sürebilir.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Güncelle",  # Update
    "STR_TXT_FW_UPDATING":                                       "Ürün yazılımı güncelleniyor...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Lütfen cihazı kapatmayın ve bağlantısını kesmeyin.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Güncelleniyor...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Ürün yazılımı güncellemesi",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Ürün yazılımı güncellemesi tamamlandı.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Hata",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Ürün yazılımı güncellenirken bir hata oluştu.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Bağlanıyor...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra dosyaları (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Adsız.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra dosyaları (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Konum %1 puanı",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Hız %1 puanı",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Konum %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Hız %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Yeni kullanıcı adını girin",  # Enter New User Name
    "STR_RENAME_USER":                                           "Kullanıcı adını düzenle",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Ad:",  # Name:
    "STR_NAME_FORMAT":                                           "Ad: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Bilinmiyor",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Seçili profil için en yüksek puanlar",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Ad",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Puan",  # Score
    "STR_RESET":                                                 "Sıfırla",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "En yüksek puanları sıfırla",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Puan",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Konum veya hız",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra zamanı",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra hatası",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Yeni etkinlik",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Yeni bir etkinlik başlatmak girilen tüm adları ve kaydedilen verileri silecektir. Yeni bir etkinlik başlatmak istediğinizden emin misiniz?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Motion Sensor bulunamadı. Lütfen bir Motion Sensor veya Roller Kit bağlayın.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Motion Sensor ile iletişim kesildi. Lütfen bağlantıları kontrol edin.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Kablosuz arabirime bağlı Motion Sensor yok.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Kullanıcı seçin veya adı düzenleyin",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Yeni kullanıcı ekle",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Konum veya hız profillerini seçin",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Tüm profilleri görüntüle",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Aşağıdaki profillerden birini seçin:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Seçili profil için en yüksek puanlar",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Girdiğiniz kullanıcı adı zaten var.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Verileri metin dosyasına aktar",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Emberpad'de aç",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Norva Orrery'de aç",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Grafik 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Verileri metin dosyası olarak paylaş",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Emberpad'de paylaş",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Roller Kit ile iletişim kesildi. Lütfen bağlantıları kontrol edin.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Sensör bulunamadı.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Lütfen bir Motion Sensor veya Roller Kit bağlayın.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Kablosuz bir Norva arabirimi kullanıyorsanız bir cihaz seçmek için düğmeye tıklayın.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Lütfen Vantage arabirimini açın ve USB veya Trellis ile bağlayın.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Vietnamese texts of the user interface and the game.
_VIETNAMESE = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Số",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Tên",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Thời gian bắt đầu",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Thời gian dừng",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Bắt đầu ghi",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Tần số lấy mẫu",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Chế độ",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Thời gian",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Lần đo %1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Không có lần đo",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Tùy chọn thí nghiệm",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Mới",  # New
    "STR_FILE_MENU_OPEN":                                        "Mở",  # Open
    "STR_FILE_MENU_SAVE":                                        "Lưu",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Lưu thành",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Thoát",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Mở thí nghiệm",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Lưu thí nghiệm thành",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Đang mở",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Đang lưu",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Hủy",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Cảnh báo thí nghiệm",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Thí nghiệm đã bị thay đổi. Bạn có muốn lưu các thay đổi không?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Lưu",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Bỏ",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Kết nối không dây",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Không tìm thấy cảm biến",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Mất kết nối cảm biến",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Chọn giao diện không dây",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Chọn giao diện không dây",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Giao diện không dây",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Kết nối",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Không tìm thấy giao diện không dây nào.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Chụp ảnh cho nhật ký",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Hiện ảnh chụp trong nhật ký",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Ảnh chụp trong nhật ký",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Lưu ảnh chụp vào tệp",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "In ảnh chụp",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Sao chép vào bộ nhớ tạm",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Xóa ảnh chụp",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Ảnh chụp tiếp theo",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Ảnh chụp trước",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Hiện chưa có ảnh chụp nào.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Lưu ảnh chụp",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Chia sẻ",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Xuất ảnh chụp ra tệp HTML",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Xuất ra tệp",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Thông tin và cài đặt",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "Giới thiệu về %1",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Chọn ngôn ngữ",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Phiên bản: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Lưu ý: phải khởi động lại %1 để ngôn ngữ mới có hiệu lực.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Ghi",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Dừng",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Nhập",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Nhập",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Mở trong ứng dụng khác",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "Sao chép vào iTunes",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Bài đã lưu",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Tạo tài liệu",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Xóa",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Bản sao",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Chọn một tài liệu",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Trùng tên",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Đã có tệp với tên này. Vui lòng chọn tên khác.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "Nhập từ iTunes",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Đã có tài liệu với tên này. Vui lòng chọn tên khác.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Chia sẻ ảnh chụp",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Nhập tài liệu",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Chia sẻ tài liệu",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Phiên bản chương trình cơ sở",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Phiên bản chương trình cơ sở của giao diện",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Bạn có muốn nâng cấp chương trình cơ sở ngay bây giờ không?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Nâng cấp chương trình cơ sở",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Tiến trình nâng cấp chương trình cơ sở",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Đang nâng cấp chương trình cơ sở...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Đã hủy nâng cấp chương trình cơ sở.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Nâng cấp chương trình cơ sở không thành công.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "Nâng cấp %1 từ phiên bản %2.%3 lên %4.%5?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "Nâng cấp %1 lên phiên bản %2.%3?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Không thể kết nối qua Bluetooth.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Sao chép vào bài đã lưu",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Sao chép vào nhật ký",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Xuất dữ liệu",  # Export Data
    "STR_DATA_SET":                                              "Bộ dữ liệu",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Bài đã lưu",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Dữ liệu đã xuất",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Ảnh chụp trong nhật ký",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Sao chép vào bài đã lưu",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Cập nhật chương trình cơ sở",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Đã tìm thấy bản cập nhật chương trình cơ sở cho thiết bị đã kết nối sau:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Phiên bản hiện tại: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Phiên bản mới nhất: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Việc này có thể mất vài phút.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Cập nhật",  # Update
    "STR_TXT_FW_UPDATING":                                       "Đang cập nhật chương trình cơ sở...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Vui lòng không tắt nguồn hoặc ngắt kết nối thiết bị.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Đang cập nhật...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Cập nhật chương trình cơ sở",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Đã cập nhật xong chương trình cơ sở.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Lỗi",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Đã xảy ra lỗi khi cập nhật chương trình cơ sở.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Đang kết nối...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Tệp Kinetra (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Chưa đặt tên.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Tệp Kinetra (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Điểm vị trí %1",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Điểm vận tốc %1",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Vị trí %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Vận tốc %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Nhập tên người dùng mới",  # Enter New User Name
    "STR_RENAME_USER":                                           "Sửa tên người dùng",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Tên:",  # Name:
    "STR_NAME_FORMAT":                                           "Tên: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Không rõ",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Điểm cao cho hồ sơ đã chọn",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Tên",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Điểm",  # Score
    "STR_RESET":                                                 "Đặt lại",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Đặt lại điểm cao",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Điểm",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Vị trí hoặc vận tốc",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Thời gian Kinetra",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Lỗi Kinetra",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Hoạt động mới",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Bắt đầu hoạt động mới sẽ xóa mọi tên đã nhập và dữ liệu đã ghi. Bạn có chắc muốn bắt đầu hoạt động mới không?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Không tìm thấy Motion Sensor. Vui lòng kết nối Motion Sensor hoặc Roller Kit.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Mất liên lạc với Motion Sensor. Vui lòng kiểm tra các kết nối.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Không có Motion Sensor nào kết nối với giao diện không dây.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Chọn người dùng hoặc sửa tên",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Thêm người dùng mới",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Chọn hồ sơ vị trí hoặc vận tốc",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Xem tất cả hồ sơ",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Chọn một trong các hồ sơ dưới đây:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Điểm cao cho hồ sơ đã chọn",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Tên người dùng bạn nhập đã tồn tại.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Xuất dữ liệu ra tệp văn bản",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Mở trong Emberpad",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Mở trong Norva Orrery",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "Đồ thị 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Chia sẻ dữ liệu dưới dạng tệp văn bản",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Chia sẻ trong Emberpad",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Mất liên lạc với Roller Kit. Vui lòng kiểm tra các kết nối.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Không tìm thấy cảm biến.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Vui lòng kết nối Motion Sensor hoặc Roller Kit.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Nếu bạn đang dùng giao diện không dây Norva, hãy bấm nút để chọn thiết bị.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Vui lòng bật giao diện Vantage và kết nối qua USB hoặc Trellis.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Kazakh texts of the user interface and the game.
_KAZAKH = {
    "STR_SYSTEM_PARAMETER_RUN_NUMBER":                           "Нөмір",  # Number
    "STR_SYSTEM_PARAMETER_RUN_NAME":                             "Атауы",  # Name
    "STR_SYSTEM_PARAMETER_START_TIME":                           "Басталу уақыты",  # Start Time
    "STR_SYSTEM_PARAMETER_STOP_TIME":                            "Аяқталу уақыты",  # Stop Time
    "STR_SYSTEM_PARAMETER_RECORDING_START":                      "Жазудың басталуы",  # Recording Start
    "STR_SYSTEM_PARAMETER_RATES":                                "Іріктеу жиіліктері",  # Rates
    "STR_SYSTEM_PARAMETER_MODE":                                 "Режим",  # Mode
    "STR_REPOSITORY_TIME_LONG_NAME":                             "Уақыт",  # Time
    "STR_FORMAT_RUN_NAME":                                       "Өлшеу №%1",  # Run #%1
    "STR_NULL_RUN_NAME":                                         "Өлшеу жоқ",  # No Run
    "STR_FILE_TOOL_BUTTON_TOOLTIP":                              "Тәжірибе параметрлері",  # Experiment Options
    "STR_FILE_MENU_NEW":                                         "Жаңа",  # New
    "STR_FILE_MENU_OPEN":                                        "Ашу",  # Open
    "STR_FILE_MENU_SAVE":                                        "Сақтау",  # Save
    "STR_FILE_MENU_SAVE_AS":                                     "Басқаша сақтау",  # Save As
    "STR_FILE_MENU_QUIT":                                        "Шығу",  # Quit
    "STR_EXPERIMENT_OPEN_DLG_TITLE":                             "Тәжірибені ашу",  # Open Experiment
    "STR_EXPERIMENT_SAVE_AS_DLG_TITLE":                          "Тәжірибені басқаша сақтау",  # Save Experiment As
    "STR_FILE_PROGRESS_OPENING":                                 "Ашылуда",  # Opening
    "STR_FILE_PROGRESS_SAVING":                                  "Сақталуда",  # Saving
    "STR_FILE_PROGRESS_CANCEL":                                  "Болдырмау",  # Cancel
    "STR_FILE_SAVE_WARNING_DIALOG_TITLE":                        "Тәжірибе туралы ескерту",  # Experiment Warning
    "STR_FILE_SAVE_WARNING_DIALOG_TEXT":                         "Тәжірибе өзгертілді. Өзгерістерді сақтағыңыз келе ме?",  # The experiment has been modified. Do you want to save your changes?
    "STR_SAVE_CHANGES_BUTTON":                                   "Сақтау",  # Save
    "STR_DISCARD_CHANGES_BUTTON":                                "Сақтамау",  # Discard
    "STR_CONNECTION_TOOL_BUTTON_TOOLTIP":                        "Сымсыз қосылымдар",  # Wireless Connections
    "STR_DEVICE_ERROR_DIALOG_TITLE_NOT_FOUND":                   "Датчик табылмады",  # Sensor Not Found
    "STR_DEVICE_ERROR_DIALOG_TITLE_LOST":                        "Датчикпен байланыс үзілді",  # Lost Sensor Connection
    "STR_DEVICE_ERROR_DIALOG_CHOOSE_BUTTON":                     "Сымсыз интерфейсті таңдау",  # Choose Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_TITLE":                           "Сымсыз интерфейсті таңдаңыз",  # Select Wireless Interface
    "STR_DEVICE_CHOOSER_DIALOG_LIST_HEADER":                     "Сымсыз интерфейстер",  # Wireless Interfaces
    "STR_DEVICE_CHOOSER_DIALOG_CONNECT_BUTTON":                  "Қосылу",  # Connect
    "STR_NO_WIRELESS_INTERFACE_FOUND":                           "Сымсыз интерфейс табылмады.",  # No wireless interface was found.
    "STR_SNAPSHOT_TOOL_BUTTON_TOOLTIP":                          "Журналға сурет түсіру",  # Take Journal Snapshot
    "STR_JOURNAL_TOOL_BUTTON_TOOLTIP":                           "Журнал суреттерін көрсету",  # Show Journal Snapshots
    "STR_SNAPSHOT_DIALOG_TITLE":                                 "Журнал суреттері",  # Journal Snapshots
    "STR_SNAPSHOT_DIALOG_SAVE_TO_FILE_TOOLTIP":                  "Суретті файлға сақтау",  # Save Snapshot to File
    "STR_SNAPSHOT_DIALOG_PRINT_TOOLTIP":                         "Суретті басып шығару",  # Print Snapshot
    "STR_SNAPSHOT_DIALOG_COPY_TOOLTIP":                          "Алмасу буферіне көшіру",  # Copy to Clipboard
    "STR_SNAPSHOT_DIALOG_DELETE_TOOLTIP":                        "Суретті жою",  # Delete Snapshot
    "STR_SNAPSHOT_DIALOG_NEXT_TOOLTIP":                          "Келесі сурет",  # Next Snapshot
    "STR_SNAPSHOT_DIALOG_PREVIOUS_TOOLTIP":                      "Алдыңғы сурет",  # Previous Snapshot
    "STR_SNAPSHOT_DIALOG_EMPTY_JOURNAL_MESSAGE":                 "Әзірге суреттер жоқ.",  # Currently no snapshots.
    "STR_SNAPSHOT_SAVE_TO_FILE_DIALOG_TITLE":                    "Суретті сақтау",  # Save Snapshot
    "STR_SHARE_TOOL_BUTTON_TOOLTIP":                             "Бөлісу",  # Share
    "STR_SHARE_EXPORT_SNAPSHOTS_TO_HTML_FILE":                   "Суреттерді HTML файлына экспорттау",  # Export Snapshots to HTML File
    "STR_EXPORT_TO_FILE_DIALOG_TITLE":                           "Файлға экспорттау",  # Export to File
    "STR_INFO_TOOL_BUTTON_TOOLTIP":                              "Ақпарат және баптаулар",  # Info and Settings
    "STR_INFO_ABOUT_APPLICATION_FORMAT":                         "%1 туралы",  # About %1
    "STR_SETTINGS_SELECT_LANGUAGE":                              "Тілді таңдау",  # Select Language
    "STR_APPLICATION_VERSION_FORMAT":                            "Нұсқа: %1",  # Version: %1
    "STR_PICK_LANGUAGE_DIALOG_NOTE_FORMAT":                      "Ескерту: жаңа тіл іске қосылуы үшін %1 бағдарламасын қайта іске қосу керек.",  # Note: %1 must be restarted for the new language to take effect.
    "STR_RECORD_BUTTON_START_TOOLTIP":                           "Жазу",  # Record
    "STR_RECORD_BUTTON_STOP_TOOLTIP":                            "Тоқтату",  # Stop
    "STR_IMPORT_DIALOG_TITLE":                                   "Импорттау",  # Import
    "STR_IMPORT_DIALOG_BUTTON":                                  "Импорттау",  # Import
    "STR_SHARE_MENU_ITEM_OPEN_IN_OTHER_APP":                     "Басқа қолданбада ашу",  # Open in Another App
    "STR_SHARE_MENU_ITEM_COPY_TO_ITUNES":                        "iTunes-ке көшіру",  # Copy to iTunes
    "STR_DOCUMENT_VIEWER_TITLE":                                 "Сақталған жұмыстар",  # Saved Work
    "STR_DOCUMENT_VIEWER_CREATE":                                "Құжат жасау",  # Create Document
    "STR_DOCUMENT_VIEWER_DELETE":                                "Жою",  # Delete
    "STR_DOCUMENT_VIEWER_COPY":                                  "Көшірме",  # Copy
    "STR_DOCUMENT_VIEWER_SELECT_PROMPT":                         "Құжатты таңдаңыз",  # Select a document
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_TITLE":                   "Атаулар қайшылығы",  # Name Conflict
    "STR_DOCUMENT_VIEWER_FILENAME_CONFLICT_MESSAGE":             "Мұндай атауы бар файл бұрыннан бар. Басқа атау таңдаңыз.",  # A file with this name already exists. Please choose another name.
    "STR_IMPORT_ITUNES_DOCUMENT_DIALOG_TITLE":                   "iTunes-тен импорттау",  # Import from iTunes
    "STR_DOCUMENT_VIEWER_NAME_CONFLICT_MESSAGE":                 "Мұндай атауы бар құжат бұрыннан бар. Басқа атау таңдаңыз.",  # A document with this name already exists. Please choose another name.
    "STR_SNAPSHOT_SHARE_DIALOG_TITLE":                           "Суреттермен бөлісу",  # Share Snapshots
    "STR_IMPORT_DOCUMENT_DIALOG_TITLE":                          "Құжатты импорттау",  # Import Document
    "STR_SHARE_DOCUMENT_DIALOG_TITLE":                           "Құжатпен бөлісу",  # Share Document
    "STR_FIRMWARE_VERSION":                                      "Микробағдарлама нұсқасы",  # Firmware Version
    "STR_INTERFACE_FIRMWARE_VERSION":                            "Интерфейстің микробағдарлама нұсқасы",  # Interface Firmware Version
    "STR_CONFIRM_FIRMWARE_UPGRADE":                              "Микробағдарламаны қазір жаңартқыңыз келе ме?",  # Do you want to upgrade the firmware now?
    "STR_CONFIRM_FIRMWARE_UPGRADE_TITLE":                        "Микробағдарламаны жаңарту",  # Firmware Upgrade
    "STR_CONFIRM_FIRMWARE_UPGRADE_PROGRESS":                     "Микробағдарламаны жаңарту барысы",  # Firmware Upgrade Progress
    "STR_CONFIRM_FIRMWARE_UPGRADE_UPGRADING":                    "Микробағдарлама жаңартылуда...",  # Upgrading firmware...
    "STR_CONFIRM_FIRMWARE_UPGRADE_CANCELLED":                    "Микробағдарламаны жаңарту тоқтатылды.",  # The firmware upgrade was cancelled.
    "STR_CONFIRM_FIRMWARE_UPGRADE_FAILED":                       "Микробағдарламаны жаңарту сәтсіз аяқталды.",  # The firmware upgrade failed.
    "STR_UPGRADE_FIRMWARE_VERSION_FROM_TO_FORMAT":               "%1 құрылғысын %2.%3 нұсқасынан %4.%5 нұсқасына жаңарту керек пе?",  # %1 from version %2.%3 to %4.%5?
    "STR_UPGRADE_FIRMWARE_VERSION_TO_FORMAT":                    "%1 құрылғысын %2.%3 нұсқасына жаңарту керек пе?",  # %1 to version %2.%3?
    "STR_ERROR_CONNECTION_VIA_BLUETOOTH_FAILED":                 "Bluetooth арқылы қосылу мүмкін болмады.",  # Unable to connect via Bluetooth.
    "STR_SHARE_DOCUMENT_COPY_TO_SAVED_WORK_MENU_ITEM":           "Сақталған жұмыстарға көшіру",  # Copy to Saved Work
    "STR_SNAPSHOT_DIALOG_COPY_TO_JOURNAL_MENU_ITEM":             "Журналға көшіру",  # Copy to Journal
    "STR_SHARE_DOCUMENT_EXPORT_DATA_MENU_ITEM":                  "Деректерді экспорттау",  # Export Data
    "STR_DATA_SET":                                              "Серия",  # Set
    "STR_APPLICATION_FOLDER_SAVED_WORK_NAME":                    "Сақталған жұмыстар",  # Saved Work
    "STR_APPLICATION_FOLDER_EXPORTED_DATA_NAME":                 "Экспортталған деректер",  # Exported Data
    "STR_APPLICATION_FOLDER_JOURNAL_SNAPSHOTS_NAME":             "Журнал суреттері",  # Journal Snapshots
    "STR_SHARE_DOCUMENT_ANDROID_COPY_TO_SAVED_WORK_MENU_ITEM":   "Сақталған жұмыстарға көшіру",  # Copy to Saved Work
    "STR_TXT_FW_UPDATE_AVAILABLE":                               "Микробағдарлама жаңартуы",  # Firmware Update
    "STR_FIRMWARE_UPDATE_FOUND_MSG":                             "Келесі қосылған құрылғы үшін микробағдарлама жаңартуы табылды:",  # Firmware update found for the following connected device:
    "STR_FIRMWARE_EXISTING_VERSION_MSG":                         "Ағымдағы нұсқа: %1",  # Existing version: %1
    "STR_FIRMWARE_LATEST_VERSION_MSG":                           "Соңғы нұсқа: %1",  # Latest version: %1
    "STR_UPDATE_TAKES_SEVERAL_MINUTES":                          "Бұл бірнеше минутқа созылуы мүмкін.",  # It might take several minutes.
    "STR_UPDATE_FIRMWARE":                                       "Жаңарту",  # Update
    "STR_TXT_FW_UPDATING":                                       "Микробағдарлама жаңартылуда...",  # Firmware Updating...
    "STR_FIRMWARE_DO_NOT_POWER_OFF_MSG":                         "Құрылғыны өшірмеңіз және ажыратпаңыз.",  # Please do not power off or disconnect the device.
    "STR_TXT_UPDATING":                                          "Жаңартылуда...",  # Updating...
    "STR_TXT_FW_UPDATE_COMPLETE":                                "Микробағдарлама жаңартуы",  # Firmware Update
    "STR_TXT_FW_UPDATE_HAS_COMPLETED":                           "Микробағдарлама жаңартуы аяқталды.",  # The firmware update has completed.
    "STR_TXT_ERROR":                                             "Қате",  # Error
    "STR_UPDATE_FIRMWARE_ERROR_MSG":                             "Микробағдарламаны жаңарту кезінде қате пайда болды.",  # An error occurred while updating the firmware.
    "STR_CONNECTING_TO_INTERFACE":                               "Қосылуда...",  # Connecting...
    "STR_SAVE_EXPERIMENT_FILES":                                 "Kinetra файлдары (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)",  # Kinetra Files (*.kn);;Norva Orrery (*.orr);;Emberpad 2 (*.emb2)
    "STR_UNTITLED_APPLICATION_FILENAME":                         "Атаусыз.kn",  # Untitled.kn
    "STR_OPEN_EXPERIMENT_FILES":                                 "Kinetra файлдары (*.kn)",  # Kinetra Files (*.kn)
    "STR_POSITION_SCORE_FORMAT":                                 "Орын %1 ұпайы",  # Position %1 Score
    "STR_VELOCITY_SCORE_FORMAT":                                 "Жылдамдық %1 ұпайы",  # Velocity %1 Score
    "STR_POSITION_UED_FORMAT":                                   "Орын %1",  # Position %1
    "STR_VELOCITY_UED_FORMAT":                                   "Жылдамдық %1",  # Velocity %1
    "STR_USER_NAME_PROMPT":                                      "Жаңа пайдаланушы атын енгізіңіз",  # Enter New User Name
    "STR_RENAME_USER":                                           "Пайдаланушы атын өңдеу",  # Edit User Name
    "STR_USER_NAME_FIELD_PROMPT":                                "Аты:",  # Name:
    "STR_NAME_FORMAT":                                           "Аты: %1",  # Name: %1
    "STR_DEFAULT_USERNAME":                                      "Белгісіз",  # Unknown
    "STR_HIGH_SCORES_TITLE":                                     "Таңдалған профильдің үздік нәтижелері",  # High scores for the selected profile
    "STR_NAME_COLUMN_LABEL":                                     "Аты",  # Name
    "STR_SCORE_COLUMN_LABEL":                                    "Ұпай",  # Score
    "STR_RESET":                                                 "Қалпына келтіру",  # Reset
    "STR_RESET_CONFIRM_MENU_ITEM":                               "Үздік нәтижелерді тазарту",  # Reset High Scores
    "STR_DIGITS_CUSTOM_MEASUREMENT_PICKER_NAME":                 "Ұпай",  # Score
    "STR_GRAPH_DEPENDENT_AXIS_CUSTOM_MEASUREMENT_NAME":          "Орын немесе жылдамдық",  # Position or Velocity
    "STR_KINETRA_TIME":                                          "Kinetra уақыты",  # Kinetra Time
    "STR_KINETRA_ERROR":                                         "Kinetra қатесі",  # Kinetra Error
    "STR_NEW_ACTIVITY_TITLE":                                    "Жаңа тапсырма",  # New Activity
    "STR_NEW_ACTIVITY_WARNING":                                  "Жаңа тапсырманы бастау енгізілген барлық аттар мен жазылған деректерді жояды. Жаңа тапсырманы шынымен бастағыңыз келе ме?",  # Starting a new activity will delete all entered names and recorded data. Are you sure you would like to start a new activity?
    "STR_NO_INITIAL_MOTIONSENSOR":                               "Motion Sensor табылмады. Motion Sensor немесе Roller Kit қосыңыз.",  # No Motion Sensor was found. Please connect a Motion Sensor or Roller Kit.
    "STR_LOST_CONNECTION_TO_SENSOR":                             "Motion Sensor-мен байланыс үзілді. Қосылымдарды тексеріңіз.",  # Communication lost with Motion Sensor. Please check connections.
    "STR_NO_MOTION_SENSOR_FOR_WIRELESS_INTERFACE":               "Сымсыз интерфейске Motion Sensor қосылмаған.",  # No Motion Sensor is connected to the wireless interface.
    "STR_PICK_USER":                                             "Пайдаланушыны таңдау немесе атын өңдеу",  # Select User or Edit Name
    "STR_ADD_USER":                                              "Жаңа пайдаланушы қосу",  # Add New User
    "STR_PICK_MEASUREMENT":                                      "Орын немесе жылдамдық профильдерін таңдау",  # Select Position or Velocity Profiles
    "STR_PICK_A_PROFILE":                                        "Барлық профильдерді көру",  # View All Profiles
    "STR_VIEW_ALL_PROFILES_PROMPT":                              "Төмендегі профильдердің бірін таңдаңыз:",  # Select one of the profiles below:
    "STR_HIGH_SCORES":                                           "Таңдалған профильдің үздік нәтижелері",  # High Scores for Selected Profile
    "STR_NAME_ALREADY_EXISTS":                                   "Сіз енгізген пайдаланушы аты бұрыннан бар.",  # The user name you entered already exists.
    "STR_EXPORT_DATA_TO_CVS":                                    "Деректерді мәтіндік файлға экспорттау",  # Export Data to Text File
    "STR_OPEN_IN_FLINT":                                         "Emberpad-те ашу",  # Open in Emberpad
    "STR_OPEN_IN_ORRERY":                                        "Norva Orrery-де ашу",  # Open in Norva Orrery
    "STR_GRAPH_1":                                               "График 1",  # Graph 1
    "STR_SHARE_DATA_AS_CVS":                                     "Деректерді мәтіндік файл ретінде бөлісу",  # Share Data as Text File
    "STR_SHARE_IN_FLINT":                                        "Emberpad-те бөлісу",  # Share in Emberpad
    "STR_LOST_CONNECTION_TO_ROLLER_KIT":                         "Roller Kit-пен байланыс үзілді. Қосылымдарды тексеріңіз.",  # Communication lost with Roller Kit. Please check connections.
    "STR_MOTION_DEVICE_NOT_FOUND":                               "Датчик табылмады.",  # A sensor was not found.
    "STR_CONNECT_MOTION_DEVICE":                                 "Motion Sensor немесе Roller Kit қосыңыз.",  # Please connect a Motion Sensor or Roller Kit.
    "STR_CONNECT_WIRELESS_MOTION_DEVICE":                        "Norva сымсыз интерфейсін пайдалансаңыз, құрылғыны таңдау үшін түймені басыңыз.",  # If you are using a wireless Norva interface, please click the button to choose a device.
    "STR_POWER_ON_VANTAGE_INTERFACE_FOR_USB_OR_TRELLIS":         "Vantage интерфейсін қосып, оны USB немесе Trellis арқылы жалғаңыз.",  # Please turn on the Vantage interface and connect it by USB or Trellis.
}

# Languages whose user-interface and game texts are translated.
_INTERFACE = {
    "arx": _ARABIC,
    "ces": _CZECH,
    "chx": _CHINESE_TRADITIONAL,
    "chz": _CHINESE_SIMPLIFIED,
    "dan": _DANISH,
    "dex": _GERMAN,
    "esl": _SPANISH,
    "esm": _SPANISH,
    "esx": _SPANISH,
    "fin": _FINNISH,
    "frc": _FRENCH,
    "frf": _FRENCH,
    "ita": _ITALIAN,
    "jpn": _JAPANESE,
    "kkz": _KAZAKH,
    "kor": _KOREAN,
    "nlx": _DUTCH,
    "nor": _NORWEGIAN,
    "pol": _POLISH,
    "ptb": _PORTUGUESE_BRAZIL,
    "ptp": _PORTUGUESE_PORTUGAL,
    "rux": _RUSSIAN,
    "skx": _SLOVAK,
    "sve": _SWEDISH,
    "tha": _THAI,
    "trx": _TURKISH,
    "vix": _VIETNAMESE,
}


# User-interface and game entries that every language keeps as in English:
# patterns made only of placeholders, and names.
LANGUAGE_NEUTRAL = {
    "STR_SINGLE_LINE_NAME_AND_UNIT_FORMAT",
    "STR_MULTI_LINE_NAME_AND_UNIT_FORMAT",
    "STR_VALUE_UNIT_FORMAT",
    "STR_SAMPLE_RATE_FORMAT",
    "STR_COMPANY_NAME",
    "STR_DOCUMENT_VIEWER_UNIQUE_NEW_NAME_FORMAT",
    "STR_DOCUMENT_VIEWER_UNIQUE_COPY_NAME_FORMAT",
    "STR_APPLICATION_NAME",
    "STR_USER_ASSOCIATED_DATA_FORMAT",
    "STR_REPOSITORY_TIME_SYMBOL_NAME",
}

INTERFACE_LANGUAGES = sorted(_INTERFACE)


def _build():
    table = {}
    for abbr, words in _COMMON.items():
        assert len(words) == len(COMMON_WORDS), abbr
        table[abbr] = dict(zip(COMMON_WORDS, words))
    for abbr, texts in _INTERFACE.items():
        table[abbr].update(texts)
    for abbr, texts in _EXTRA.items():
        table.setdefault(abbr, {}).update(texts)
    return table


TRANSLATIONS = _build()
