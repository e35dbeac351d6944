<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AboutDialog</name>
    <message>
        <source>О программе</source>
        <translation>About dresk</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>JournalWindow</name>
    <message>
        <source>Журнал отправок</source>
        <translation>Journal of sends</translation>
    </message>
    <message>
        <source>&amp;Найти:</source>
        <translation>&amp;Find:</translation>
    </message>
    <message>
        <source>часть даты, файлэхи, имени файла, результата или описания</source>
        <translation>part of a date, file echo, file name, result or description</translation>
    </message>
    <message>
        <source>Показываются только записи, в одном из столбцов которых есть набранный текст; регистр букв не важен</source>
        <translation>Only the entries with the typed text in one of their columns are shown; letter case does not matter</translation>
    </message>
    <message>
        <source>Отправки</source>
        <translation>Sends</translation>
    </message>
    <message>
        <source>Новые записи сверху</source>
        <translation>Newest entries first</translation>
    </message>
    <message>
        <source>&amp;Спрашивать перед повторной отправкой</source>
        <translation>&amp;Ask before sending a file again</translation>
    </message>
    <message>
        <source>Перед отправкой файла в файлэху, куда он уже был отправлен, программа спросит, отправлять ли его снова</source>
        <translation>Before a file is sent into a file echo it was already sent into, the program asks whether to send it again</translation>
    </message>
    <message>
        <source>&amp;Закрыть</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Olvane fileecho dresk GUI</source>
        <translation>Olvane fileecho dresk GUI</translation>
    </message>
    <message>
        <source> Укажите файл для отправки </source>
        <translation> Choose the files to send </translation>
    </message>
    <message>
        <source>Каталоги</source>
        <translation>Directories</translation>
    </message>
    <message>
        <source>Файлы</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Ctrl+A — выбрать все файлы, F5 — обновить список</source>
        <translation>Ctrl+A — select all files, F5 — refresh the list</translation>
    </message>
    <message>
        <source>Все файлы (*.*)</source>
        <translation>All files (*.*)</translation>
    </message>
    <message>
        <source>Графические файлы (*.gif, *.jpg, *.png)</source>
        <translation>Images (*.gif, *.jpg, *.png)</translation>
    </message>
    <message>
        <source>Архивы (*.zip, *.rar)</source>
        <translation>Archives (*.zip, *.rar)</translation>
    </message>
    <message>
        <source> Укажите файлэху и описание файла </source>
        <translation> Choose the file echo and describe the file </translation>
    </message>
    <message>
        <source>Файл&amp;эха</source>
        <translation>File &amp;echo</translation>
    </message>
    <message>
        <source>Наберите часть имени файлэхи: будут предложены файлэхи, в имени которых она есть</source>
        <translation>Type part of an echo&apos;s name: the file echoes whose names contain it are offered</translation>
    </message>
    <message>
        <source>Использовать выбранную файлэху по умолчанию (автоматически выставляется при запуске)</source>
        <translation>Make the chosen file echo the default (it is preselected at every start)</translation>
    </message>
    <message>
        <source>&amp;Описание</source>
        <translation>&amp;Description</translation>
    </message>
    <message>
        <source>&amp;Удалить файл после отправки</source>
        <translation>De&amp;lete the file after sending</translation>
    </message>
    <message>
        <source>Не &amp;сбрасывать настройки файлэхи</source>
        <translation>&amp;Keep the file echo settings</translation>
    </message>
    <message>
        <source>Отправить файл в файлэху</source>
        <translation>Hatch the file into the file echo</translation>
    </message>
    <message>
        <source>О&amp;тправить!</source>
        <translation>&amp;Send!</translation>
    </message>
    <message>
        <source>&amp;Файл</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Настройки</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>&amp;Помощь</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Выход</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>&amp;Пути</source>
        <translation>&amp;Paths</translation>
    </message>
    <message>
        <source>&amp;Содержание</source>
        <translation>&amp;Contents</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>&amp;О программе</source>
        <translation>&amp;About dresk</translation>
    </message>
    <message>
        <source>Отобрать файлы по &amp;типу</source>
        <translation>Select files of the same &amp;type</translation>
    </message>
    <message>
        <source>Отобрать файлы по &amp;маске</source>
        <translation>Select files by &amp;mask</translation>
    </message>
    <message>
        <source>&amp;Выбрать все файлы</source>
        <translation>Select &amp;all files</translation>
    </message>
    <message>
        <source>Ctrl+A</source>
        <translation>Ctrl+A</translation>
    </message>
    <message>
        <source>&amp;Обновить список</source>
        <translation>&amp;Refresh the list</translation>
    </message>
    <message>
        <source>F5</source>
        <translation>F5</translation>
    </message>
    <message>
        <source>Каждый файл получает описание из своего FILE_ID.DIZ, FILES.BBS или DESCRIPT.ION; текст поля «Описание» — только файлы, у которых его нет</source>
        <translation>Each file gets the description from its own FILE_ID.DIZ, FILES.BBS or DESCRIPT.ION; the text of the Description field goes only to files that have none</translation>
    </message>
    <message>
        <source>Описание — из &amp;каждого файла</source>
        <translation>Each file&apos;s own desc&amp;ription</translation>
    </message>
    <message>
        <source>&amp;Журнал отправок</source>
        <translation>&amp;Journal of sends</translation>
    </message>
    <message>
        <source>Ctrl+J</source>
        <translation>Ctrl+J</translation>
    </message>
    <message>
        <source>&amp;Диск:</source>
        <translation>Dr&amp;ive:</translation>
    </message>
    <message>
        <source>Т&amp;ип:</source>
        <translation>&amp;Type:</translation>
    </message>
    <message>
        <source>Использовать по у&amp;молчанию</source>
        <translation>&amp;Use as default</translation>
    </message>
    <message>
        <source>Текст, который несёт выбранный файл: FILE_ID.DIZ, DESC.SDI или его запись в FILES.BBS или DESCRIPT.ION</source>
        <translation>The text the chosen file carries: its FILE_ID.DIZ, DESC.SDI, or its entry in FILES.BBS or DESCRIPT.ION</translation>
    </message>
    <message>
        <source>Диск:</source>
        <translation>Drive:</translation>
    </message>
    <message>
        <source>Тип:</source>
        <translation>Type:</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Укажите путь к &amp;конфигурационному файлу olvane:</source>
        <translation>Path to the Olvane &amp;configuration file:</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>&amp;Browse...</translation>
    </message>
    <message>
        <source>Выбрать конфигурационный файл olvane</source>
        <translation>Choose the Olvane configuration file</translation>
    </message>
    <message>
        <source>Укажите полный путь к &amp;файлу kelto.exe</source>
        <translation>Full path to &amp;kelto</translation>
    </message>
    <message>
        <source>B&amp;rowse...</source>
        <translation>B&amp;rowse...</translation>
    </message>
    <message>
        <source>Выбрать файл kelto.exe</source>
        <translation>Choose kelto</translation>
    </message>
    <message>
        <source>&amp;Сохранить</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>&amp;Длина описания из файла (0 — без ограничения):</source>
        <translation>Description from a file, at &amp;most (0: no limit):</translation>
    </message>
    <message>
        <source>Описание, взятое из FILE_ID.DIZ, FILES.BBS или DESCRIPT.ION, обрезается по границе слова до этого числа символов</source>
        <translation>A description taken from FILE_ID.DIZ, FILES.BBS or DESCRIPT.ION is cut at a word boundary to this many characters</translation>
    </message>
    <message>
        <source>Разделы настроек</source>
        <translation>Settings pages</translation>
    </message>
    <message>
        <source>П&amp;ути</source>
        <translation>&amp;Paths</translation>
    </message>
    <message>
        <source>Действует со следующего запуска</source>
        <translation>Takes effect at the next start</translation>
    </message>
    <message>
        <source>Кодиро&amp;вки</source>
        <translation>&amp;Encodings</translation>
    </message>
    <message>
        <source>Кодовая страница &amp;текстов (ANSI):</source>
        <translation>Code page of &amp;texts (ANSI):</translation>
    </message>
    <message>
        <source>Кодовая страница описаний и названий файлэх; пусто — кодировка системы</source>
        <translation>Code page of descriptions and file echo names; empty: the system encoding</translation>
    </message>
    <message>
        <source>Кодовая страница путей для kelto (&amp;OEM):</source>
        <translation>Code page of paths for kelto (&amp;OEM):</translation>
    </message>
    <message>
        <source>Кодовая страница, в которой kelto получает путь к файлу; пусто — кодировка системы</source>
        <translation>Code page in which kelto gets the path of the file; empty: the system encoding</translation>
    </message>
    <message>
        <source>Кодовая страница о&amp;писаний в архивах (DIZ):</source>
        <translation>Code page of descriptions in &amp;archives (DIZ):</translation>
    </message>
    <message>
        <source>Кодовая страница FILE_ID.DIZ и DESC.SDI; пусто — та же, что для kelto</source>
        <translation>Code page of FILE_ID.DIZ and DESC.SDI; empty: the same as for kelto</translation>
    </message>
    <message>
        <source>Описа&amp;ния</source>
        <translation>Descr&amp;iptions</translation>
    </message>
    <message>
        <source>Действует сразу</source>
        <translation>Takes effect at once</translation>
    </message>
    <message>
        <source>&amp;Брать описание из каждого файла</source>
        <translation>Each file&apos;s own &amp;description at start</translation>
    </message>
    <message>
        <source>При запуске отмечено «Описание — из каждого файла»</source>
        <translation>Each file&apos;s own description is ticked at start</translation>
    </message>
    <message>
        <source>&amp;Защита от повторов</source>
        <translation>G&amp;uard against repeats</translation>
    </message>
    <message>
        <source>Спрашивать перед &amp;повторной отправкой</source>
        <translation>Ask before sending a file a&amp;gain</translation>
    </message>
    <message>
        <source>Перед отправкой файла в файлэху, куда он уже был отправлен, программа спросит, отправлять ли его снова</source>
        <translation>Before a file is sent into a file echo it was already sent into, the program asks whether to send it again</translation>
    </message>
    <message>
        <source>Яз&amp;ык</source>
        <translation>La&amp;nguage</translation>
    </message>
    <message>
        <source>&amp;Язык окон:</source>
        <translation>&amp;Language of the windows:</translation>
    </message>
    <message>
        <source>Язык, на котором говорят окна программы</source>
        <translation>The language the windows speak</translation>
    </message>
    <message>
        <source>Как в системе</source>
        <translation>As the system</translation>
    </message>
    <message>
        <source>Русский</source>
        <translation>Russian</translation>
    </message>
</context>
<context>
    <name>WatchRulesPage</name>
    <message>
        <source>На&amp;блюдаемые папки:</source>
        <translation>&amp;Watched folders:</translation>
    </message>
    <message>
        <source>Наблюдаемые папки</source>
        <translation>Watched folders</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Папка</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Маска</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>Файлэха</source>
        <translation>File echo</translation>
    </message>
    <message>
        <source>&amp;Добавить</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>Добавить папку</source>
        <translation>Add a folder</translation>
    </message>
    <message>
        <source>&amp;Изменить</source>
        <translation>E&amp;dit</translation>
    </message>
    <message>
        <source>Изменить папку</source>
        <translation>Edit the folder</translation>
    </message>
    <message>
        <source>Уда&amp;лить</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>Удалить папку</source>
        <translation>Remove the folder</translation>
    </message>
    <message>
        <source>Запись настроек папок</source>
        <translation>Writing the folders&apos; settings</translation>
    </message>
    <message>
        <source>И&amp;мя:</source>
        <translation>Na&amp;me:</translation>
    </message>
    <message>
        <source>&amp;Папка:</source>
        <translation>Folde&amp;r:</translation>
    </message>
    <message>
        <source>Мас&amp;ка:</source>
        <translation>Mas&amp;k:</translation>
    </message>
    <message>
        <source>*</source>
        <translation>*</translation>
    </message>
    <message>
        <source>&amp;Файлэха:</source>
        <translation>File ec&amp;ho:</translation>
    </message>
    <message>
        <source>&amp;Описание:</source>
        <translation>&amp;Description:</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Сначала собственное описание фа&amp;йла</source>
        <translation>The file&apos;s &amp;own description first</translation>
    </message>
    <message>
        <source>Сначала собственное описание файла</source>
        <translation>The file&apos;s own description first</translation>
    </message>
    <message>
        <source>Уда&amp;лять отправленные файлы</source>
        <translation>De&amp;lete the files sent</translation>
    </message>
    <message>
        <source>Удалять отправленные файлы</source>
        <translation>Delete the files sent</translation>
    </message>
    <message>
        <source>Вы&amp;держка, с:</source>
        <translation>Se&amp;ttle time, s:</translation>
    </message>
    <message>
        <source>Выдержка в секундах</source>
        <translation>Settle time in seconds</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>Пов&amp;торы через, с:</source>
        <translation>Retr&amp;y after, s:</translation>
    </message>
    <message>
        <source>Повторы через секунды</source>
        <translation>Retries after these seconds</translation>
    </message>
    <message>
        <source>60,300,1800</source>
        <translation>60,300,1800</translation>
    </message>
    <message>
        <source>Сохранить папку</source>
        <translation>Save the folder</translation>
    </message>
    <message>
        <source>Отм&amp;енить</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Отменить изменения папки</source>
        <translation>Cancel the changes to the folder</translation>
    </message>
    <message>
        <source>Ошибки в настройках папки</source>
        <translation>Problems in the folder&apos;s settings</translation>
    </message>
    <message>
        <source>Подходящие файлы сей&amp;час:</source>
        <translation>Files th&amp;at match now:</translation>
    </message>
    <message>
        <source>Файлы папки, подходящие под маску</source>
        <translation>Files of the folder that the mask matches</translation>
    </message>
    <message>
        <source>Со&amp;хранить</source>
        <translation>Sa&amp;ve the folder</translation>
    </message>
</context>
<context>
    <name>WatcherPanel</name>
    <message>
        <source>Наблюдатель за папками</source>
        <translation>Folder watcher</translation>
    </message>
    <message>
        <source>После&amp;дние события:</source>
        <translation>Last e&amp;vents:</translation>
    </message>
    <message>
        <source>Последние события наблюдателя</source>
        <translation>Last events of the watcher</translation>
    </message>
    <message>
        <source>За&amp;пустить</source>
        <translation>&amp;Start</translation>
    </message>
    <message>
        <source>Запустить наблюдатель как службу пользователя</source>
        <translation>Start the watcher as a service of your user</translation>
    </message>
    <message>
        <source>Ос&amp;тановить</source>
        <translation>St&amp;op</translation>
    </message>
    <message>
        <source>Остановить службу наблюдателя</source>
        <translation>Stop the watcher service</translation>
    </message>
    <message>
        <source>Запускать при &amp;входе</source>
        <translation>Start at &amp;login</translation>
    </message>
    <message>
        <source>Запускать наблюдатель при каждом входе в систему и сейчас</source>
        <translation>Start the watcher at every login, and now</translation>
    </message>
</context>
<context>
    <name>dresk::AboutDialog</name>
    <message>
        <source>Программа предназначена для отправки файлов
в файлэхи с помощью файлэхопроцессора kelto,
входящего в состав пакета Olvane.

dresk, версия %1 — сделано для сисопов FidoNet.
Свободная программа: GPL-3.0-or-later.</source>
        <translation>This program hatches files into file echoes
with kelto, the file echo processor
of the Olvane suite.

dresk, version %1 — made for FidoNet sysops.
Free software: GPL-3.0-or-later.</translation>
    </message>
</context>
<context>
    <name>dresk::DescriptionPreview</name>
    <message>
        <source>Т&amp;екст файла: описания нет</source>
        <translation>Te&amp;xt of the file: no description</translation>
    </message>
    <message>
        <source>Т&amp;екст файла: FILE_ID.DIZ, кодовая страница %1</source>
        <translation>Te&amp;xt of the file: FILE_ID.DIZ, code page %1</translation>
    </message>
    <message>
        <source>Т&amp;екст файла: DESC.SDI, кодовая страница %1</source>
        <translation>Te&amp;xt of the file: DESC.SDI, code page %1</translation>
    </message>
    <message>
        <source>Т&amp;екст файла: запись в FILES.BBS</source>
        <translation>Te&amp;xt of the file: its entry in FILES.BBS</translation>
    </message>
    <message>
        <source>Т&amp;екст файла: запись в DESCRIPT.ION</source>
        <translation>Te&amp;xt of the file: its entry in DESCRIPT.ION</translation>
    </message>
</context>
<context>
    <name>dresk::DreskApplication</name>
    <message>
        <source>В dresk.ini, раздел [options], указан неизвестный язык: %1 (возможны ru и en). Язык выбран по настройкам системы.</source>
        <translation>dresk.ini names an unknown language in section [options]: %1 (ru and en are known). The language was chosen from the system settings.</translation>
    </message>
    <message>
        <source>Неизвестная ошибка.</source>
        <translation>Unknown error.</translation>
    </message>
</context>
<context>
    <name>dresk::EchoSelector</name>
    <message>
        <source>… и ещё %1 — введите название подробнее</source>
        <translation>… and %1 more: type more of the name</translation>
    </message>
</context>
<context>
    <name>dresk::FileBrowser</name>
    <message>
        <source>Каталог %1 больше не существует.</source>
        <translation>The directory %1 no longer exists.</translation>
    </message>
    <message>
        <source>%1 — не каталог.</source>
        <translation>%1 is not a directory.</translation>
    </message>
    <message>
        <source>Имя каталога %1 записано не в кодовой странице системы (%2), и dresk не может его открыть. Переименуйте каталог.</source>
        <translation>The name of the directory %1 is not written in the system code page (%2), and dresk cannot open it. Rename the directory.</translation>
    </message>
    <message>
        <source>Читается каталог %1…</source>
        <translation>Reading the directory %1…</translation>
    </message>
    <message>
        <source>Каталог %1 недоступен.</source>
        <translation>The directory %1 cannot be opened.</translation>
    </message>
    <message>
        <source>Показаны файлы из каталога %1; файлы из других каталогов (%2) не выбраны.</source>
        <translation>Showing the files of %1; the files from other directories (%2) were not selected.</translation>
    </message>
    <message>
        <source>Маска файлов (например, *.zip;*.rar):</source>
        <translation>File mask (for example, *.zip;*.rar):</translation>
    </message>
</context>
<context>
    <name>dresk::FileList</name>
    <message>
        <source>Не удаётся прочитать каталог %1: %2</source>
        <translation>Cannot read the directory %1: %2</translation>
    </message>
</context>
<context>
    <name>dresk::JournalModel</name>
    <message>
        <source>отправлен</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>не отправлен</source>
        <translation>not sent</translation>
    </message>
    <message>
        <source>прерван</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>остановлен</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>отказано</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Файлэха</source>
        <translation>File echo</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>неизвестно: kelto был запущен, итог не записан (файл мог быть отправлен)</source>
        <translation>unknown: kelto was started, no result was recorded (the file may have been sent)</translation>
    </message>
</context>
<context>
    <name>dresk::JournalWindow</name>
    <message>
        <source>Журнал читается…</source>
        <translation>Reading the journal…</translation>
    </message>
    <message>
        <source>Показано записей: %1 из %2. Пропущено строк (повреждённых или чужих): %3</source>
        <translation>Entries shown: %1 of %2. Lines skipped (damaged or not dresk&apos;s): %3</translation>
    </message>
    <message>
        <source>Журнал прочитан не весь: %1</source>
        <translation>The journal was not read whole: %1</translation>
    </message>
    <message>
        <source>Журнал не прочитан: %1</source>
        <translation>The journal was not read: %1</translation>
    </message>
</context>
<context>
    <name>dresk::MainWindow</name>
    <message>
        <source>В dresk.ini, раздел [codepages], указана неизвестная кодовая страница: %1. Используется кодировка системы (%2).</source>
        <translation>dresk.ini names an unknown code page in section [codepages]: %1. The system encoding (%2) is used instead.</translation>
    </message>
    <message>
        <source>Файлэха %1 назначена используемой по умолчанию.</source>
        <translation>%1 is now the default file echo.</translation>
    </message>
    <message>
        <source>Файл справки %1 не найден.</source>
        <translation>The help file %1 was not found.</translation>
    </message>
    <message>
        <source>Не удалось открыть файл справки %1: нет программы для его просмотра.</source>
        <translation>Could not open the help file %1: there is no program to view it.</translation>
    </message>
    <message>
        <source>Описание файла %1 взято из %2.</source>
        <translation>The description of %1 was taken from %2.</translation>
    </message>
    <message>
        <source>Архив %1 повреждён или зашифрован: описание из него не прочитано.</source>
        <translation>The archive %1 is damaged or encrypted: no description was read from it.</translation>
    </message>
    <message>
        <source>Не удалось прочитать %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
</context>
<context>
    <name>dresk::SendController</name>
    <message>
        <source>Вы должны сначала сконфигурировать утилиту! Укажите пути!</source>
        <translation>You must configure dresk first! Enter the paths!</translation>
    </message>
    <message>
        <source>Укажите файлэху, в которую посылается файл!</source>
        <translation>Choose the file echo to send the file to!</translation>
    </message>
    <message>
        <source>Укажите файл, который посылается!</source>
        <translation>Choose the file to send!</translation>
    </message>
    <message>
        <source>Проверяются файлы…</source>
        <translation>Checking the files…</translation>
    </message>
    <message>
        <source>Отправка прерывается. Ждём, пока kelto закончит работу с текущим файлом…</source>
        <translation>Cancelling the send. Waiting for kelto to finish the current file…</translation>
    </message>
    <message>
        <source>%1 — отправлен %2</source>
        <translation>%1 — sent %2</translation>
    </message>
    <message>
        <source>Эти файлы уже отправлялись в файлэху %1:

%2

Отправить их ещё раз?</source>
        <translation>These files were sent into the file echo %1 before:

%2

Send them again?</translation>
    </message>
    <message>
        <source>Отправить ещё раз</source>
        <translation>Send again</translation>
    </message>
    <message>
        <source>Не отправлять их</source>
        <translation>Do not send them</translation>
    </message>
    <message>
        <source>Отправить только остальные</source>
        <translation>Send only the others</translation>
    </message>
    <message>
        <source>Отменить отправку</source>
        <translation>Cancel the send</translation>
    </message>
    <message>
        <source>Не спрашивать больше</source>
        <translation>Do not ask again</translation>
    </message>
    <message>
        <source>Отправляется файл %1 из %2:
%3</source>
        <translation>Sending file %1 of %2:
%3</translation>
    </message>
    <message>
        <source>Прервать</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Не все файлы отправлены в файлэху %1. Неотправленные файлы не удалены:

%2</source>
        <translation>Not all files were sent to %1. The files not sent have not been deleted:

%2</translation>
    </message>
    <message>
        <source> Журнал %1 не записан: %2.</source>
        <translation> The journal %1 was not written: %2.</translation>
    </message>
    <message>
        <source>Отправлено файлов в файлэху %1: %2 из %3.</source>
        <translation>Files sent to %1: %2 of %3.</translation>
    </message>
    <message>
        <source> Удалено: %1.</source>
        <translation> Deleted: %1.</translation>
    </message>
    <message>
        <source> Не удалось удалить: %1.</source>
        <translation> Could not delete: %1.</translation>
    </message>
    <message>
        <source> Описания из файлов приведены к кодовой странице %1: %2.</source>
        <translation> Descriptions from files written with the nearest characters of the code page %1: %2.</translation>
    </message>
    <message>
        <source>%1 — отправка в эту файлэху начата %2, итог неизвестен (файл мог быть отправлен)</source>
        <translation>%1 — a send into this echo began %2, its result is unknown (the file may have been sent)</translation>
    </message>
    <message>
        <source>Отправка не удалась: %1</source>
        <translation>The send failed: %1</translation>
    </message>
</context>
<context>
    <name>dresk::SendTexts</name>
    <message>
        <source>не отправлен: отправка прервана</source>
        <translation>not sent: the send was cancelled</translation>
    </message>
    <message>
        <source>kelto остановлен: отправка прервана</source>
        <translation>kelto was stopped: the send was cancelled</translation>
    </message>
    <message>
        <source>kelto не запустился: %1</source>
        <translation>kelto could not be started: %1</translation>
    </message>
    <message>
        <source>kelto прерван сигналом %1 (%2)</source>
        <translation>kelto was killed by signal %1 (%2)</translation>
    </message>
    <message>
        <source>kelto завершился с кодом %1</source>
        <translation>kelto exited with status %1</translation>
    </message>
    <message>
        <source>В описании есть символ «%2», которого нет в кодовой странице %1. Файл не отправлен.</source>
        <translation>The description has the character “%2”, which the code page %1 lacks. The file was not sent.</translation>
    </message>
    <message>
        <source>Путь к файлу %1 нельзя передать kelto: в кодовой странице %2 нет некоторых его символов. Ничего не отправлено.</source>
        <translation>The path of the file %1 cannot be passed to kelto: code page %2 lacks some of its characters. Nothing was sent.</translation>
    </message>
    <message>
        <source>Файл %1 недоступен: %2. Ничего не отправлено.</source>
        <translation>The file %1 cannot be opened: %2. Nothing was sent.</translation>
    </message>
    <message>
        <source>%1 — не обычный файл. Ничего не отправлено.</source>
        <translation>%1 is not a regular file. Nothing was sent.</translation>
    </message>
    <message>
        <source>Ничего не отправлено.</source>
        <translation>Nothing was sent.</translation>
    </message>
</context>
<context>
    <name>dresk::SettingsDialog</name>
    <message>
        <source>Укажите размещение конфигурационного файла olvane</source>
        <translation>Locate the Olvane configuration file</translation>
    </message>
    <message>
        <source>Укажите размещение kelto.exe</source>
        <translation>Locate kelto</translation>
    </message>
    <message>
        <source>Вы должны указать пути к конфигурационному файлу olvane и файлу kelto.exe!</source>
        <translation>You must enter the paths of the Olvane configuration file and of kelto!</translation>
    </message>
    <message>
        <source>Неизвестная кодовая страница: %1.</source>
        <translation>Unknown code page: %1.</translation>
    </message>
    <message>
        <source>П&amp;апки</source>
        <translation>&amp;Folders</translation>
    </message>
    <message>
        <source>автоматически</source>
        <translation>automatic</translation>
    </message>
</context>
<context>
    <name>dresk::StartupSequence</name>
    <message>
        <source>Не удалось прочитать конфигурацию: %1</source>
        <translation>Could not read the configuration: %1</translation>
    </message>
</context>
<context>
    <name>dresk::WatchRulesPage</name>
    <message>
        <source>Папка %1</source>
        <translation>Folder %1</translation>
    </message>
    <message>
        <source>Новая папка</source>
        <translation>New folder</translation>
    </message>
</context>
<context>
    <name>dresk::WatcherPanel</name>
    <message>
        <source>запущен</source>
        <translation>started</translation>
    </message>
    <message>
        <source>следит за папкой</source>
        <translation>watching</translation>
    </message>
    <message>
        <source>файл готов</source>
        <translation>settled</translation>
    </message>
    <message>
        <source>отправлен</source>
        <translation>sent</translation>
    </message>
    <message>
        <source>не отправлен</source>
        <translation>failed</translation>
    </message>
    <message>
        <source>задержан</source>
        <translation>held back</translation>
    </message>
    <message>
        <source>правила перечитаны</source>
        <translation>rules read again</translation>
    </message>
    <message>
        <source>остановлен</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>замечание</source>
        <translation>note</translation>
    </message>
    <message>
        <source>Не удалось узнать, работает ли наблюдатель: %1</source>
        <translation>Cannot tell whether the watcher runs: %1</translation>
    </message>
    <message>
        <source>Наблюдатель работает (процесс %1).</source>
        <translation>The watcher runs (process %1).</translation>
    </message>
    <message>
        <source>Наблюдатель работает.</source>
        <translation>The watcher runs.</translation>
    </message>
    <message>
        <source>Наблюдатель не запущен.</source>
        <translation>The watcher is not running.</translation>
    </message>
    <message>
        <source>Запустите его командой: dresk-hatch -C %1 --watch</source>
        <translation>Start it with: dresk-hatch -C %1 --watch</translation>
    </message>
    <message>
        <source>Чтобы он запускался при каждом входе в систему, создайте задание планировщика, как описано в README.txt.</source>
        <translation>To start it whenever you log on, create a scheduled task as README.txt describes.</translation>
    </message>
    <message>
        <source>Служба не ответила: %1</source>
        <translation>The service did not answer: %1</translation>
    </message>
</context>
<context>
    <name>dresk::Worker</name>
    <message>
        <source>Не хватило памяти.</source>
        <translation>Out of memory.</translation>
    </message>
</context>
</TS>
