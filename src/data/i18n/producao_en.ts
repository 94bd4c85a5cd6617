<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainTableModel</name>
    <message>
        <source>Registro</source>
        <translation>Recorded</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Gross weight</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tare</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Net weight</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Pcs</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Box no.</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>TListError</name>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>PLC / ERP error table</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>DataMatrix code</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Error description</translation>
    </message>
</context>
<context>
    <name>kapro::CondicaoImpressora</name>
    <message>
        <source>cabeça aberta</source>
        <translation>head open</translation>
    </message>
    <message>
        <source>sem papel</source>
        <translation>out of paper</translation>
    </message>
    <message>
        <source>sem ribbon</source>
        <translation>out of ribbon</translation>
    </message>
    <message>
        <source>em pausa</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>memória cheia</source>
        <translation>memory full</translation>
    </message>
    <message>
        <source>sem resposta</source>
        <translation>not responding</translation>
    </message>
</context>
<context>
    <name>kapro::PainelIndicadores</name>
    <message>
        <source>caixas por hora</source>
        <translation>boxes per hour</translation>
    </message>
    <message>
        <source>peso líquido (kg)</source>
        <translation>net weight (kg)</translation>
    </message>
    <message>
        <source>limites</source>
        <translation>limits</translation>
    </message>
    <message>
        <source>padrão</source>
        <translation>standard</translation>
    </message>
    <message>
        <source>Caixas por hora</source>
        <translation>Boxes per hour</translation>
    </message>
    <message>
        <source>Peso líquido das últimas 100 caixas e limites</source>
        <translation>Net weight of the last 100 boxes and limits</translation>
    </message>
    <message>
        <source>Erros hoje (um clique mostra só as linhas do erro):</source>
        <translation>Errors today (a click shows only that error&apos;s rows):</translation>
    </message>
    <message>
        <source>Erros hoje: nenhum</source>
        <translation>Errors today: none</translation>
    </message>
    <message>
        <source>Caixas: %1 na última hora, %2 hoje, %3 kg</source>
        <translation>Boxes: %1 in the last hour, %2 today, %3 kg</translation>
    </message>
    <message>
        <source> | OP: %1 de %2 cx</source>
        <translation> | Order: %1 of %2 boxes</translation>
    </message>
    <message>
        <source> | OP: %1 de %2 kg</source>
        <translation> | Order: %1 of %2 kg</translation>
    </message>
    <message>
        <source>Peso médio: %1 kg (padrão %2 kg)</source>
        <translation>Mean weight: %1 kg (standard %2 kg)</translation>
    </message>
    <message>
        <source> | Sobrepeso: %1 kg (%2%)</source>
        <translation> | Giveaway: %1 kg (%2%)</translation>
    </message>
</context>
<context>
    <name>kapro::TF_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copy technical details</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>kapro::TF_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>kapro::TF_Preview</name>
    <message>
        <source>Visualização</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Page width</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Whole page</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Actual size</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>kapro::TF_ProducaoAutomatizada</name>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Waiting for the weighing...</translation>
    </message>
    <message>
        <source>Parar</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Parado</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>Iniciar</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Selecione a caixa cuja etiqueta deve ser reimpressa!</source>
        <translation>Select the box whose label is to be reprinted!</translation>
    </message>
    <message>
        <source>Este registro não tem caixa para reimprimir!</source>
        <translation>This row has no box to reprint!</translation>
    </message>
    <message>
        <source>Etiqueta reimpressa</source>
        <translation>Label reprinted</translation>
    </message>
    <message>
        <source>Etiqueta não reimpressa: </source>
        <translation>Label not reprinted: </translation>
    </message>
    <message>
        <source>%1 caixa(s) sem etiqueta: a estação parou antes de imprimir. Selecione e reimprima.</source>
        <translation>%1 box(es) without a label: the station stopped before printing. Select and reprint.</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Waiting to start the process...</translation>
    </message>
    <message>
        <source>Grade filtrada: só as linhas de %1</source>
        <translation>Grid filtered: only the rows of %1</translation>
    </message>
    <message>
        <source>Produção Automática - Asuan</source>
        <translation>Automatic production - Asuan</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Automatic production - Scale/serial reader connection</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Production line</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Production date</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Workstation</translation>
    </message>
    <message>
        <source>Atualiza Informações</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>PLC/ERP error table</translation>
    </message>
    <message>
        <source>Reimprimir Etiqueta</source>
        <translation>Reprint label</translation>
    </message>
    <message>
        <source>Mostrar todas</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Legend:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>General errors</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Box already used</translation>
    </message>
    <message>
        <source>Sem etiqueta</source>
        <translation>No label</translation>
    </message>
    <message>
        <source>- Iniciar / Parar</source>
        <translation>- Start / Stop</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Indicadores</source>
        <translation>Figures</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Restart process automatically</translation>
    </message>
    <message>
        <source>Verificar etiqueta</source>
        <translation>Check label</translation>
    </message>
    <message>
        <source>A etiqueta da caixa %1 foi enviada à impressora e pode ter sido impressa.
Confirme que a caixa está sem etiqueta antes de reimprimir.

A caixa está sem etiqueta?</source>
        <translation>The label of box %1 was sent to the printer and may have been printed.
Make sure the box has no label before reprinting.

Is the box without a label?</translation>
    </message>
    <message>
        <source>%1 caixa(s) com etiqueta a verificar: enviada pouco antes de a estação parar. Confira a caixa antes de reimprimir.</source>
        <translation>%1 box(es) with a label to check: sent just before the station stopped. Check the box before reprinting.</translation>
    </message>
    <message>
        <source>versão %1</source>
        <translation>version %1</translation>
    </message>
    <message>
        <source>Produção Automática</source>
        <translation>Automatic production</translation>
    </message>
    <message>
        <source>Versão %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>Módulo: %1</source>
        <translation>Module: %1</translation>
    </message>
    <message>
        <source>arquivo ilegível</source>
        <translation>unreadable file</translation>
    </message>
</context>
<context>
    <name>kapro::TThreadLeitura</name>
    <message>
        <source> Aguardando o dispositivo: %1</source>
        <translation> Waiting for the device: %1</translation>
    </message>
    <message>
        <source>leitor</source>
        <translation>reader</translation>
    </message>
    <message>
        <source>balança</source>
        <translation>scale</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando...</source>
        <translation>ERP available - waiting...</translation>
    </message>
    <message>
        <source> Impressora de etiquetas: %1 - caixas sem etiqueta</source>
        <translation> Label printer: %1 - boxes without labels</translation>
    </message>
    <message>
        <source>Lendo Peso...</source>
        <translation>Reading weight...</translation>
    </message>
    <message>
        <source>Sem conexão com o banco de dados — tentando novamente (%1)</source>
        <translation>No connection to the database — trying again (%1)</translation>
    </message>
</context>
<context>
    <name>kapro::report::Document</name>
    <message>
        <source>Página %1 de %2</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>kapro::report::ReportViewer</name>
    <message>
        <source>Gerando páginas...</source>
        <translation>Generating pages...</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
</TS>
