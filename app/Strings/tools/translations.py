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


def _build():
    table = {}
    for abbr, words in _COMMON.items():
        assert len(words) == len(COMMON_WORDS), abbr
        table[abbr] = dict(zip(COMMON_WORDS, words))
    for abbr, texts in _EXTRA.items():
        table.setdefault(abbr, {}).update(texts)
    return table


TRANSLATIONS = _build()
