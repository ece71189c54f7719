"""Translated texts of Kinetra's string tables, by language and symbolic name.

An entry that a language does not list here keeps its English text from
string_table_data.LAYOUT; the language header entries come from
string_table_data.LANGUAGES. Thai texts mark word breaks with "~".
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
    "STR_SYSTEM_PARAMETER_RATES":                                "อัตรา~การ~สุ่ม~ตัวอย่าง",  # Rates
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


def _build():
    table = {}
    for abbr, words in _COMMON.items():
        assert len(words) == len(COMMON_WORDS), abbr
        table[abbr] = dict(zip(COMMON_WORDS, words))
    table["tha"].update(_THAI)
    for abbr, texts in _EXTRA.items():
        table.setdefault(abbr, {}).update(texts)
    return table


TRANSLATIONS = _build()
