<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>MainTableModel</name>
    <message>
        <source>Registro</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serie</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Producto</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Peso bruto</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Peso neto</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Cant.</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>O.P.</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Número de caja</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
</context>
<context>
    <name>TListError</name>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>Tabla de errores del PLC / ERP</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>Código DataMatrix</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Descripción del error</translation>
    </message>
</context>
<context>
    <name>kapro::CondicaoImpressora</name>
    <message>
        <source>cabeça aberta</source>
        <translation>cabezal abierto</translation>
    </message>
    <message>
        <source>sem papel</source>
        <translation>sin papel</translation>
    </message>
    <message>
        <source>sem ribbon</source>
        <translation>sin cinta</translation>
    </message>
    <message>
        <source>em pausa</source>
        <translation>en pausa</translation>
    </message>
    <message>
        <source>memória cheia</source>
        <translation>memoria llena</translation>
    </message>
    <message>
        <source>sem resposta</source>
        <translation>sin respuesta</translation>
    </message>
</context>
<context>
    <name>kapro::PainelIndicadores</name>
    <message>
        <source>caixas por hora</source>
        <translation>cajas por hora</translation>
    </message>
    <message>
        <source>peso líquido (kg)</source>
        <translation>peso neto (kg)</translation>
    </message>
    <message>
        <source>limites</source>
        <translation>límites</translation>
    </message>
    <message>
        <source>padrão</source>
        <translation>estándar</translation>
    </message>
    <message>
        <source>Caixas por hora</source>
        <translation>Cajas por hora</translation>
    </message>
    <message>
        <source>Peso líquido das últimas 100 caixas e limites</source>
        <translation>Peso neto de las últimas 100 cajas y límites</translation>
    </message>
    <message>
        <source>Erros hoje (um clique mostra só as linhas do erro):</source>
        <translation>Errores de hoy (un clic muestra solo las filas del error):</translation>
    </message>
    <message>
        <source>Erros hoje: nenhum</source>
        <translation>Errores de hoy: ninguno</translation>
    </message>
    <message>
        <source>Caixas: %1 na última hora, %2 hoje, %3 kg</source>
        <translation>Cajas: %1 en la última hora, %2 hoy, %3 kg</translation>
    </message>
    <message>
        <source> | OP: %1 de %2 cx</source>
        <translation> | O.P.: %1 de %2 cj</translation>
    </message>
    <message>
        <source> | OP: %1 de %2 kg</source>
        <translation> | O.P.: %1 de %2 kg</translation>
    </message>
    <message>
        <source>Peso médio: %1 kg (padrão %2 kg)</source>
        <translation>Peso medio: %1 kg (estándar %2 kg)</translation>
    </message>
    <message>
        <source> | Sobrepeso: %1 kg (%2%)</source>
        <translation> | Sobrepeso: %1 kg (%2%)</translation>
    </message>
</context>
<context>
    <name>kapro::TF_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copiar información técnica</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>kapro::TF_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Sí</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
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
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprimir</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Paginación</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Ancho de página</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Página completa</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Tamaño normal</translation>
    </message>
    <message>
        <source>Imprime</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Salir</translation>
    </message>
</context>
<context>
    <name>kapro::TF_ProducaoAutomatizada</name>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Esperando el pesaje...</translation>
    </message>
    <message>
        <source>Parar</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Parado</source>
        <translation>Detenido</translation>
    </message>
    <message>
        <source>Iniciar</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>Selecione a caixa cuja etiqueta deve ser reimpressa!</source>
        <translation>¡Seleccione la caja cuya etiqueta se debe reimprimir!</translation>
    </message>
    <message>
        <source>Este registro não tem caixa para reimprimir!</source>
        <translation>¡Este registro no tiene caja para reimprimir!</translation>
    </message>
    <message>
        <source>Etiqueta reimpressa</source>
        <translation>Etiqueta reimpresa</translation>
    </message>
    <message>
        <source>Etiqueta não reimpressa: </source>
        <translation>Etiqueta no reimpresa: </translation>
    </message>
    <message>
        <source>%1 caixa(s) sem etiqueta: a estação parou antes de imprimir. Selecione e reimprima.</source>
        <translation>%1 caja(s) sin etiqueta: la estación se detuvo antes de imprimir. Seleccione y reimprima.</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Esperando iniciar el proceso...</translation>
    </message>
    <message>
        <source>Grade filtrada: só as linhas de %1</source>
        <translation>Tabla filtrada: solo las filas de %1</translation>
    </message>
    <message>
        <source>Produção Automática - Asuan</source>
        <translation>Producción automática - Asuan</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Producción automática - Conexión balanza/lector serie</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Línea de producción</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Fecha de producción</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Estación de trabajo</translation>
    </message>
    <message>
        <source>Atualiza Informações</source>
        <translation>Actualizar información</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>Tabla de errores PLC/ERP</translation>
    </message>
    <message>
        <source>Reimprimir Etiqueta</source>
        <translation>Reimprimir etiqueta</translation>
    </message>
    <message>
        <source>Mostrar todas</source>
        <translation>Mostrar todas</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Leyenda:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>Errores generales</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Caja ya utilizada</translation>
    </message>
    <message>
        <source>Sem etiqueta</source>
        <translation>Sin etiqueta</translation>
    </message>
    <message>
        <source>- Iniciar / Parar</source>
        <translation>- Iniciar / Detener</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitorear</translation>
    </message>
    <message>
        <source>Indicadores</source>
        <translation>Indicadores</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Reiniciar proceso automáticamente</translation>
    </message>
    <message>
        <source>Verificar etiqueta</source>
        <translation>Verificar etiqueta</translation>
    </message>
    <message>
        <source>A etiqueta da caixa %1 foi enviada à impressora e pode ter sido impressa.
Confirme que a caixa está sem etiqueta antes de reimprimir.

A caixa está sem etiqueta?</source>
        <translation>La etiqueta de la caja %1 se envió a la impresora y puede haberse impreso.
Confirme que la caja no tiene etiqueta antes de reimprimir.

¿La caja está sin etiqueta?</translation>
    </message>
    <message>
        <source>%1 caixa(s) com etiqueta a verificar: enviada pouco antes de a estação parar. Confira a caixa antes de reimprimir.</source>
        <translation>%1 caja(s) con etiqueta por verificar: enviada poco antes de que la estación se detuviera. Revise la caja antes de reimprimir.</translation>
    </message>
    <message>
        <source>versão %1</source>
        <translation>versión %1</translation>
    </message>
    <message>
        <source>Produção Automática</source>
        <translation>Producción automática</translation>
    </message>
    <message>
        <source>Versão %1</source>
        <translation>Versión %1</translation>
    </message>
    <message>
        <source>Módulo: %1</source>
        <translation>Módulo: %1</translation>
    </message>
    <message>
        <source>arquivo ilegível</source>
        <translation>archivo ilegible</translation>
    </message>
</context>
<context>
    <name>kapro::TThreadLeitura</name>
    <message>
        <source> Aguardando o dispositivo: %1</source>
        <translation> Esperando el dispositivo: %1</translation>
    </message>
    <message>
        <source>leitor</source>
        <translation>lector</translation>
    </message>
    <message>
        <source>balança</source>
        <translation>balanza</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando...</source>
        <translation>ERP disponible - esperando...</translation>
    </message>
    <message>
        <source> Impressora de etiquetas: %1 - caixas sem etiqueta</source>
        <translation> Impresora de etiquetas: %1 - cajas sin etiqueta</translation>
    </message>
    <message>
        <source>Lendo Peso...</source>
        <translation>Leyendo peso...</translation>
    </message>
    <message>
        <source>Sem conexão com o banco de dados — tentando novamente (%1)</source>
        <translation>Sin conexión con la base de datos — intentando de nuevo (%1)</translation>
    </message>
</context>
<context>
    <name>kapro::report::Document</name>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
</context>
<context>
    <name>kapro::report::ReportViewer</name>
    <message>
        <source>Gerando páginas...</source>
        <translation>Generando páginas...</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
</context>
</TS>
